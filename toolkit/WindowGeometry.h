// Where a top-level window stands and how big it is, frame included, worked out from what the
// window manager reports: the frame it draws (often only once the window is on the screen),
// the sizes it grants late, a maximise, a drag. The real window is reached through a host, so
// that a test can play the window manager.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

#include "toolkit/ControlDesign.h"

namespace toolkit {

class WindowGeometry {
  public:
    class Host {
      public:
        virtual ~Host() = default;
        // The client rectangle in screen coordinates, as the window knows it now.
        virtual QRect clientRect() const = 0;
        virtual bool isShown() const = 0;
        virtual bool isMinimised() const = 0;
        // The frame around the window as its window manager last reported it; none while
        // nothing is known.
        virtual std::optional<QMargins> reportedFrame() const = 0;
        virtual QRect screenArea() const = 0;
        // Asks the window manager for another client rectangle. Reports that the window makes
        // while this runs are its intermediate steps: the geometry ignores them.
        virtual void requestClientRect(const QRect& rect) = 0;
        virtual void sizeChanged() = 0;
        virtual void positionChanged() = 0;
    };

    // Which frame counts, from what the platform tells: on X11 only the frame the window
    // manager publishes (`published`), since the window it frames us in may be larger than
    // what it draws (Weston's includes its shadows); elsewhere the frame the toolkit measures,
    // unless that comes out negative, as it does while the window is being reparented.
    static std::optional<QMargins> frameToCount(bool onX11, std::optional<QMargins> published,
                                                std::optional<QMargins> measured);

    WindowGeometry(Host& host, QSize designedOuterSize, FrameResizing resizing);

    // Places the not yet shown window centred with its designed size; no frame is known
    // before a window manager has framed it, so the client takes the whole outer size.
    void placeCentred();

    // The window's left and top are those of its frame, width and height those of its outer
    // rectangle; a minimised window has no size.
    int left() const;
    int top() const;
    int width() const;
    int height() const;
    int clientWidth() const;
    int clientHeight() const;
    // Bounds are the caller's; writing the width or height the window has changes nothing.
    void setLeft(int value);
    void setTop(int value);
    void setWidth(int value);
    void setHeight(int value);

    // From the window manager and the toolkit.
    void frameMayHaveChanged();
    void clientSizeMayHaveChanged();
    void sizeReported();
    void moveReported();
    // Raises sizeChanged for the client size of the moment, changed or not.
    void raiseSizeChanged();
    // The window is going: nothing more is reported from here on.
    void retire() { retired_ = true; }

    const QMargins& frame() const { return frame_; }

  private:
    QPoint centredCorner() const;
    void request(const QRect& client);
    void requestOuterSize(int width, int height);
    void placeInFrame();
    void noticePosition();

    Host& host_;
    QSize designedOuterSize_;
    FrameResizing resizing_;
    // The window manager's frame as last reported; none without a window manager.
    QMargins frame_;
    bool placedInFrame_ = false;
    bool requesting_ = false;
    bool retired_ = false;
    QSize reportedClientSize_{-1, -1};
    QPoint reportedPosition_;
    // The client size last asked of the window manager, until it reports that size. Its
    // reports of earlier sizes may still come in meanwhile: a width written then keeps the
    // height asked for, and the other way round.
    std::optional<QSize> pendingClientSize_;
};

}  // namespace toolkit
