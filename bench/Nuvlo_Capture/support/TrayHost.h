#pragma once

// The smallest system tray an X desktop can have, so two programs are timed to the same end: the
// moment their icon reaches the tray. It owns the tray selection of the first screen, announces
// itself to the clients already running, and takes each icon as a panel would (the dock request,
// then the icon window reparented into its own window and mapped), time-stamping each request as
// it arrives, on a thread and an X connection of its own.

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "Figures.h"

namespace nuvlo::bench {

class TrayHost {
public:
    TrayHost() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to the X server ($DISPLAY)");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        selection_ = atom("_NET_SYSTEM_TRAY_S0");
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        const xcb_atom_t manager = atom("MANAGER");

        // The panel: a small window where the icons go.
        panel_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, panel_, root_, 0, 0, 128, 32, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, panel_);
        // What a panel says of itself: icons laid out in a row, drawn with the screen's own visual.
        const std::uint32_t horizontal = 0;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel_, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32, 1,
                            &horizontal);
        const std::uint32_t visual = screen->root_visual;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel_, atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 32, 1, &visual);
        xcb_set_selection_owner(connection_, panel_, selection_, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
        const bool owned = owner && owner->owner == panel_;
        std::free(owner);
        if (!owned) throw std::runtime_error("another system tray runs on this display");

        xcb_client_message_event_t announce{};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = root_;
        announce.type = manager;
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = selection_;
        announce.data.data32[2] = panel_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
        xcb_flush(connection_);
        thread_ = std::thread([this] { listen(); });
    }

    ~TrayHost() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Forgets earlier icons: the next dock request is the one waited for.
    void arm() {
        std::lock_guard lock(mutex_);
        docked_.reset();
    }

    // When the first icon since arm() asked to be docked.
    std::optional<BenchClock::time_point> waitForIcon(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return docked_.has_value(); });
        return docked_;
    }

private:
    static constexpr std::uint32_t kRequestDock = 0;

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        if (!reply) throw std::runtime_error(std::string("cannot intern ") + name);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    void listen() {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (!stop_ && !xcb_connection_has_error(connection_)) {
            poll(&descriptor, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto at = BenchClock::now();
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == opcode_ && message->format == 32 && message->data.data32[1] == kRequestDock) {
                        const xcb_window_t icon = message->data.data32[2];
                        {
                            std::lock_guard lock(mutex_);
                            if (!docked_) docked_ = at;
                        }
                        changed_.notify_all();
                        xcb_reparent_window(connection_, icon, panel_, 0, 0);
                        xcb_map_window(connection_, icon);
                        xcb_flush(connection_);
                    }
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t panel_ = 0;
    xcb_atom_t selection_ = 0;
    xcb_atom_t opcode_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<BenchClock::time_point> docked_;
};

}  // namespace nuvlo::bench
