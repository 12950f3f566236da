#pragma once

// Watches the X server the way any outside program could, so two capture programs are timed to
// the same endpoints: when a window covering the whole screen is mapped, and when the screen
// first shows something else than before the trigger (the overlay's picture). It holds an X
// connection of its own and reads its events on a thread of its own, time-stamping each as it
// arrives.

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Figures.h"

namespace nuvlo::bench {

class ScreenWatcher {
public:
    struct Sighting {
        BenchClock::time_point mapped;
        // Nothing when the screen did not change within ten seconds of the map.
        std::optional<BenchClock::time_point> visible;
    };

    // Connects to $DISPLAY, paints the first root window a plain grey (an overlay's dimming then
    // changes every pixel) and starts listening for windows mapped on it.
    ScreenWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to the X server ($DISPLAY)");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        probeX_ = width_ / 8;
        probeY_ = height_ / 8;
        const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection_, root_, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
        if (!waitForPlainScreen(std::chrono::seconds(5))) throw std::runtime_error("the root window did not turn grey");
        thread_ = std::thread([this] { listen(); });
    }

    ~ScreenWatcher() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Readies the watch for one trigger: earlier sightings are forgotten.
    void arm() {
        std::lock_guard lock(mutex_);
        sighting_.reset();
        armed_ = true;
    }

    // The first whole-screen window mapped since arm(), and when the screen changed after it.
    std::optional<Sighting> waitForOverlay(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return sighting_.has_value(); });
        armed_ = false;
        return sighting_;
    }

    // Waits until the screen shows the plain background again (every overlay gone).
    bool waitForPlainScreen(std::chrono::milliseconds limit) {
        const auto deadline = BenchClock::now() + limit;
        while (BenchClock::now() < deadline) {
            if (probePixel() == kBackground) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    static constexpr std::uint32_t kBackground = 0x8899AA;

    std::optional<std::uint32_t> probePixel() {
        const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(probeX_),
                                          static_cast<std::int16_t>(probeY_), 1, 1, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply) return std::nullopt;
        std::optional<std::uint32_t> pixel;
        if (xcb_get_image_data_length(reply) >= 4) {
            const std::uint8_t* data = xcb_get_image_data(reply);
            pixel = (std::uint32_t(data[2]) << 16 | std::uint32_t(data[1]) << 8 | data[0]) & 0xFFFFFF;
        }
        std::free(reply);
        return pixel;
    }

    bool coversScreen(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry) return false;
        const bool covers = geometry->x <= 0 && geometry->y <= 0 && geometry->x + geometry->width >= width_ &&
                            geometry->y + geometry->height >= height_;
        std::free(geometry);
        return covers;
    }

    void mapped(xcb_window_t window, BenchClock::time_point at) {
        {
            std::lock_guard lock(mutex_);
            if (!armed_ || sighting_) return;
        }
        if (!coversScreen(window)) return;
        // Only from the map on: polling the screen any earlier would compete with the capture
        // being timed for the X server.
        std::optional<BenchClock::time_point> visible;
        const auto deadline = at + std::chrono::seconds(10);
        while (BenchClock::now() < deadline) {
            const auto pixel = probePixel();
            if (pixel && *pixel != kBackground) {
                visible = BenchClock::now();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::lock_guard lock(mutex_);
        sighting_ = Sighting{at, visible};
        changed_.notify_all();
    }

    void listen() {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (!stop_ && !xcb_connection_has_error(connection_)) {
            poll(&descriptor, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto at = BenchClock::now();
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    mapped(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, at);
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    int width_ = 0;
    int height_ = 0;
    int probeX_ = 0;
    int probeY_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::optional<Sighting> sighting_;
};

}  // namespace nuvlo::bench
