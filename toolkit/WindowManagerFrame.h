// The frame a window manager draws around a top-level window, as the window manager itself
// reports it on X11 (EWMH _NET_FRAME_EXTENTS). Qt re-reads its own idea of the frame only after
// a move or resize, which framing a window often does not cause.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QWindow>
#include <optional>

namespace toolkit {

// The frame around `window` (left, top, right, bottom) as last reported; none when nothing
// reports one (not on X11, no window manager, not framed yet).
std::optional<QMargins> reportedFrameExtents(WId window);

// Whether a native event Qt hands to a widget tells that the frame of `window` has changed.
bool isFrameChange(const QByteArray& eventType, const void* message, WId window);

}  // namespace toolkit
