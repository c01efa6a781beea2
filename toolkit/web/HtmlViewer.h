// The browser pane: an embedded web browser that keeps its place for the window's life.
#pragma once

#include <QStringList>
#include <functional>

#include "toolkit/Control.h"

class QWebEngineLoadingInfo;
class QWebEngineView;

namespace toolkit {

class BrowserPage;

// The HTML of the page a pane shows when its address cannot be reached, given that address.
using UnreachablePage = std::function<QString(const QString& address)>;

class HtmlViewer : public Control {
  public:
    // Text size steps, smallest to largest; the middle one is the browser's normal size.
    static constexpr int smallestTextSize = 0;
    static constexpr int normalTextSize = 2;
    static constexpr int largestTextSize = 4;

    // Creates the embedded browser in the control's rectangle, applies the stored settings
    // (offline, silent, text size, in this order) and navigates to the stored `url` when there
    // is one. Whenever that address cannot be reached (no network, no such host, no answer),
    // the pane shows `unreachablePage` instead of the browser's own error page; without one,
    // the browser's stays.
    HtmlViewer(Window* window, const ControlDesign& design,
               const UnreachablePage& unreachablePage = {});
    ~HtmlViewer() override;

    // Whether `widget` is the pane or lies inside it (keys there belong to the page first).
    bool holds(const QWidget* widget) const;
    // Asks the page whether it left the last Esc pressed in it (did not prevent its default).
    bool askEscapeLeft(const QWidget* focus, const std::function<void()>& ifLeft) override;

    QWebEngineView* view() const;
    bool isOffline() const;
    bool isSilent() const;
    int textSizeStep() const { return textSizeStep_; }
    // Every address the program has sent the pane to, in order (what the user does inside
    // the page is not counted).
    const QStringList& navigations() const { return navigations_; }

    // Offline: the page may not reach the network (requests to it are refused); off is the
    // browser's normal online behaviour.
    void setOffline(bool offline);
    // Silent: the page's own dialogs (alert, confirm, prompt) are suppressed.
    void setSilent(bool silent);
    // Steps outside 0..4 are held at the nearer end.
    void setTextSize(int step);
    void navigate(const QString& address);

  private:
    void watchLoad(const QWebEngineLoadingInfo& info);
    void showCrashedPage();

    QString homeAddress_;
    QString unreachablePage_;
    BrowserPage* page_ = nullptr;
    QList<QMetaObject::Connection> loadWatch_;
    int textSizeStep_ = normalTextSize;
    QStringList navigations_;
};

// The folder under which panes built from now on keep what the browser writes to disk (it
// makes folders for storage and caches even off the record); empty: the browser's own default,
// in the user's data folder.
void setBrowserStorageFolder(const QString& folder);

// Lets windows build browser panes, each showing `unreachablePage` when its address cannot be
// reached; call once before building a window that has one.
void registerHtmlViewer(UnreachablePage unreachablePage = {});

}  // namespace toolkit
