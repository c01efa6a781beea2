// The main window: built from its design, with its handlers, its card surfaces and its file
// dialog component.
#pragma once

#include <functional>
#include <memory>

#include "card/CardTemplate.h"
#include "music/WindowMusic.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Window.h"
#include "ui/CardSurfaces.h"
#include "ui/MainWindowControls.h"

namespace ui {

class MainWindow {
  public:
    // `templates` is the program-wide template list, filled on the first activation.
    explicit MainWindow(card::TemplateList& templates);
    ~MainWindow();

    // Loads the window: builds it and its controls with events off, then raises created
    // (which makes the surfaces, routes the edit boxes and shows the window, so the first card
    // is drawn), positionChanged and sizeChanged. All of it runs before this returns.
    void load();

    // Whether the window still exists (it has not been closed).
    bool exists() const;
    toolkit::Window& window() { return *window_; }
    // Typed handles on the controls, valid from load() until the window is gone.
    const MainWindowControls& controls() const { return controls_; }
    ui::CardSurfaces& surfaces() { return surfaces_; }
    toolkit::CommonDlg& fileDialog() { return fileDialog_; }

    // Closes the window without the thank-you box and the home page: the session is ending.
    void closeQuietly();

    // Runs once the window and its controls are gone.
    void setOnUnloaded(std::function<void()> callback) { onUnloaded_ = std::move(callback); }

    // The handlers, each what its event runs.
    void renderCard();
    void chooseAvatar();
    void saveCard();

  private:
    void buildWindow();
    void bindHandlers();
    void created();
    void unloaded();

    card::TemplateList& templates_;
    std::unique_ptr<toolkit::Window> window_;
    MainWindowControls controls_;
    ui::CardSurfaces surfaces_;
    toolkit::CommonDlg fileDialog_;
    std::unique_ptr<music::WindowMusic> music_;
    std::function<void()> onUnloaded_;
    bool quiet_ = false;
};

}  // namespace ui
