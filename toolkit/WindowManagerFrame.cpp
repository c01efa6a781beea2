/*
 * Reads the frame a window manager publishes for a window in the EWMH _NET_FRAME_EXTENTS property,
 * over the xcb connection Qt's X11 platform uses. It also recognises the native events after which
 * that frame should be read again. Off X11 there is no connection, and both functions answer
 * nothing.
 */
#include "toolkit/WindowManagerFrame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace toolkit {

namespace {

// xcb replies are malloc'd and owned by the caller, so std::free releases them.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> owned(Reply* reply) {
    return XcbReply<Reply>(reply, &std::free);
}

xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// With only_if_exists 0 the server creates the atom if needed; a failed request gives
// XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// One X server per process: the atoms are looked up once.
xcb_atom_t frameExtentsAtom(xcb_connection_t* connection) {
    // A function-local static is initialised once, on the first call; the connection passed to
    // later calls is not looked at.
    static const xcb_atom_t atom = internAtom(connection, "_NET_FRAME_EXTENTS");
    return atom;
}

std::optional<QMargins> frameExtentsOf(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t atom = frameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    // Up to four 32-bit CARDINAL values are asked for; anything other than exactly four 32-bit
    // values (16 bytes), such as a missing property, counts as no frame.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    // Left, right, top, bottom; a frame wider than any screen can only be a broken value.
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // A side of 5000 is read as 4096. The property lists left, right, top, bottom, and QMargins
    // takes left, top, right, bottom, hence the indices 0, 2, 1, 3.
    const auto side = [value](int i) { return static_cast<int>(std::min(value[i], 4096u)); };
    return QMargins(side(0), side(2), side(1), side(3));
}

}  // namespace

std::optional<QMargins> reportedFrameExtents(WId window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return std::nullopt;
    }
    return frameExtentsOf(connection, static_cast<xcb_window_t>(window));
}

bool isFrameChange(const QByteArray& eventType, const void* message, WId window) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client; masking it lets such events count too.
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            xcb_connection_t* connection = x11Connection();
            return connection && change->window == window &&
                   change->atom == frameExtentsAtom(connection);
        }
        // Being reparented, as framing does, is taken as a possible frame change.
        case XCB_REPARENT_NOTIFY:
            return static_cast<const xcb_reparent_notify_event_t*>(message)->window == window;
        default:
            return false;
    }
}

}  // namespace toolkit
