#pragma once

// Watches the X server the way any outside program could, so two capture programs are timed to
// the same endpoints: when a window covering a whole X screen is mapped on every screen, and when
// every screen first shows something else than before the trigger (the overlay's picture). It
// holds an X connection of its own and reads its events on a thread of its own, time-stamping
// each as it arrives. Each screen's root is painted a plain grey first, so any overlay's shade
// changes the pixel it probes.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Figures.h"

namespace nuvlo::bench {

class ScreenWatcher {
public:
    struct Sighting {
        BenchClock::time_point mapped;  // the last screen's covering window mapped
        // The last screen's picture changed; nothing when that did not happen within ten seconds.
        std::optional<BenchClock::time_point> visible;
    };

    // Connects to $DISPLAY, paints every root window a plain grey and starts listening for
    // windows mapped on them.
    ScreenWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to the X server ($DISPLAY)");
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it)) {
            Root root{it.data->root, it.data->width_in_pixels, it.data->height_in_pixels};
            const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
            xcb_change_window_attributes(connection_, root.window, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
            xcb_clear_area(connection_, 0, root.window, 0, 0, 0, 0);
            roots_.push_back(root);
        }
        if (!waitForPlainScreen(std::chrono::seconds(5))) throw std::runtime_error("the root windows did not turn grey");
        thread_ = std::thread([this] { listen(); });
    }

    ~ScreenWatcher() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    int width() const { return roots_.front().width; }
    int height() const { return roots_.front().height; }
    int screens() const { return static_cast<int>(roots_.size()); }

    // Readies the watch for one trigger: earlier sightings are forgotten.
    void arm() {
        std::lock_guard lock(mutex_);
        sighting_.reset();
        mappedAt_.assign(roots_.size(), std::nullopt);
        armed_ = true;
    }

    // Every screen covered since arm(), and when every screen had changed after that.
    std::optional<Sighting> waitForOverlay(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return sighting_.has_value(); });
        armed_ = false;
        return sighting_;
    }

    // Waits until every screen shows the plain background again (every overlay gone).
    bool waitForPlainScreen(std::chrono::milliseconds limit) {
        const auto deadline = BenchClock::now() + limit;
        while (BenchClock::now() < deadline) {
            bool plain = true;
            for (const Root& root : roots_) plain = plain && probePixel(root) == kBackground;
            if (plain) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    static constexpr std::uint32_t kBackground = 0x8899AA;

    struct Root {
        xcb_window_t window;
        int width;
        int height;
    };

    std::optional<std::uint32_t> probePixel(const Root& root) {
        const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root.window, static_cast<std::int16_t>(root.width / 8),
                                          static_cast<std::int16_t>(root.height / 8), 1, 1, ~0u);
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

    // The screen whose root the window covers, if it covers one.
    std::optional<std::size_t> coveredScreen(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry) return std::nullopt;
        std::optional<std::size_t> covered;
        for (std::size_t i = 0; i < roots_.size(); ++i) {
            const Root& root = roots_[i];
            if (geometry->root == root.window && geometry->x <= 0 && geometry->y <= 0 && geometry->x + geometry->width >= root.width &&
                geometry->y + geometry->height >= root.height) {
                covered = i;
            }
        }
        std::free(geometry);
        return covered;
    }

    void mapped(xcb_window_t window, BenchClock::time_point at) {
        {
            std::lock_guard lock(mutex_);
            if (!armed_ || sighting_) return;
        }
        const auto screen = coveredScreen(window);
        if (!screen) return;
        BenchClock::time_point lastMap;
        {
            std::lock_guard lock(mutex_);
            if (!mappedAt_[*screen]) mappedAt_[*screen] = at;
            for (const auto& when : mappedAt_) {
                if (!when) return;  // another screen is not covered yet
                lastMap = std::max(lastMap, *when);
            }
        }
        // Only from the last map on: polling the screens any earlier would compete with the
        // capture being timed for the X server.
        std::vector<bool> changed(roots_.size(), false);
        std::optional<BenchClock::time_point> visible;
        const auto deadline = at + std::chrono::seconds(10);
        while (BenchClock::now() < deadline) {
            bool all = true;
            for (std::size_t i = 0; i < roots_.size(); ++i) {
                if (!changed[i]) {
                    const auto pixel = probePixel(roots_[i]);
                    changed[i] = pixel && *pixel != kBackground;
                }
                all = all && changed[i];
            }
            if (all) {
                visible = BenchClock::now();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::lock_guard lock(mutex_);
        sighting_ = Sighting{lastMap, visible};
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
    std::vector<Root> roots_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::vector<std::optional<BenchClock::time_point>> mappedAt_;
    std::optional<Sighting> sighting_;
};

}  // namespace nuvlo::bench
