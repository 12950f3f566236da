#include "PlatformGui/Backends/X11KeyboardHold.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <memory>

namespace nuvlo::platformgui {

X11KeyboardHold::X11KeyboardHold() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    if (screens.rem == 0) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyboardHold::~X11KeyboardHold() {
    if (!connection_) return;
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    release();
}

bool X11KeyboardHold::hold() {
    if (!connection_) return false;
    held_.clear();
    target_.clear();
    // Keys are reported on the root whichever window they would have gone to, ours included, so
    // that none is delivered before the ones held ahead of it.
    const xcb_grab_keyboard_cookie_t cookie =
        xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(xcb_grab_keyboard_reply(connection_, cookie, nullptr),
                                                                            &std::free);
    holding_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return holding_;
}

void X11KeyboardHold::handOver(QWindow* window) {
    if (!holding_ || !window) return;
    target_ = window;
    for (const KeyEvent& event : std::exchange(held_, {})) deliver(event);
}

void X11KeyboardHold::release() {
    held_.clear();
    target_.clear();
    if (!holding_) return;
    holding_ = false;
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void X11KeyboardHold::deliver(KeyEvent event) {
    if (!target_) return;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event.data());
    key->event = static_cast<xcb_window_t>(target_->winId());
    key->child = XCB_NONE;
    key->event_x = 0;
    key->event_y = 0;
    // Sent to the window's own client (this program) alone. Qt reads the modifiers of a sent key
    // from the event, so a key held while Ctrl was down arrives as Ctrl+key.
    xcb_send_event(connection_, 0, key->event, XCB_EVENT_MASK_NO_EVENT, event.data());
    xcb_flush(connection_);
}

bool X11KeyboardHold::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!holding_ || eventType != "xcb_generic_event_t") return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = generic->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    if (static_cast<const xcb_key_press_event_t*>(message)->event != root_) return false;
    KeyEvent event;
    std::memcpy(event.data(), message, event.size());
    if (target_) {
        deliver(event);
    } else {
        held_.push_back(event);
    }
    return true;
}

}  // namespace nuvlo::platformgui
