#include "PlatformGui/Backends/WaylandScreencopy.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace nuvlo::platformgui {

namespace {

// The protocol's two interfaces, version 3, as the compositor speaks them: requests and events
// in their wire order with their signatures (a leading digit is the version that added one).
extern const wl_interface kFrameInterface;
const wl_interface* const kCaptureTypes[] = {&kFrameInterface, nullptr, &wl_output_interface, nullptr, nullptr, nullptr, nullptr};
const wl_interface* const kBufferTypes[] = {&wl_buffer_interface};
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message kManagerRequests[] = {
    {"capture_output", "nio", const_cast<const wl_interface**>(kCaptureTypes)},
    {"capture_output_region", "nioiiii", const_cast<const wl_interface**>(kCaptureTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_message kFrameRequests[] = {
    {"copy", "o", const_cast<const wl_interface**>(kBufferTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
    {"copy_with_damage", "2o", const_cast<const wl_interface**>(kBufferTypes)},
};
const wl_message kFrameEvents[] = {
    {"buffer", "uuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"flags", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"ready", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"failed", "", const_cast<const wl_interface**>(kNoTypes)},
    {"damage", "2uuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"linux_dmabuf", "3uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"buffer_done", "3", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kManagerInterface = {"zwlr_screencopy_manager_v1", 3, 3, kManagerRequests, 0, nullptr};
const wl_interface kFrameInterface = {"zwlr_screencopy_frame_v1", 3, 3, kFrameRequests, 7, kFrameEvents};

constexpr std::uint32_t kCaptureOutput = 0, kManagerDestroy = 2;
constexpr std::uint32_t kFrameCopy = 0, kFrameDestroy = 1;
constexpr std::uint32_t kYInvert = 1;

// wl_shm formats (DRM fourcc codes, but for the first two) of the 32-bit buffers a compositor
// offers for its outputs, and how their bytes read as a QImage on a little-endian machine.
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}
QImage::Format imageFormat(std::uint32_t shmFormat) {
    if (shmFormat == WL_SHM_FORMAT_ARGB8888 || shmFormat == WL_SHM_FORMAT_XRGB8888) return QImage::Format_RGB32;
    if (shmFormat == fourcc('X', 'B', '2', '4') || shmFormat == fourcc('A', 'B', '2', '4')) return QImage::Format_RGBX8888;
    return QImage::Format_Invalid;
}

// An output as the compositor describes it (version 4 names it): the transform its buffers are
// drawn in, which its screen copy keeps.
struct OutputDescription {
    wl_output* proxy = nullptr;
    std::string name;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;

    static void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                         const char*, std::int32_t transform) {
        static_cast<OutputDescription*>(data)->transform = transform;
    }
    static void mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
    static void done(void*, wl_output*) {}
    static void scale(void*, wl_output*, std::int32_t) {}
    static void named(void* data, wl_output*, const char* name) { static_cast<OutputDescription*>(data)->name = name ? name : ""; }
    static void description(void*, wl_output*, const char*) {}
};

// Each named output's transform, read on a connection of our own: an output object of ours on
// the application's connection would be named in the events of Qt's own surfaces (entering an
// output), which Qt takes for its own objects. Empty when nothing answers; an output the
// compositor does not name (before version 4) is taken as upright.
std::vector<OutputDescription> outputTransforms() {
    struct Connection {
        wl_display* display = wl_display_connect(nullptr);
        ~Connection() {
            if (display) wl_display_disconnect(display);
        }
    } connection;
    if (!connection.display) return {};
    std::vector<std::unique_ptr<OutputDescription>> outputs;
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            if (std::strcmp(interface, wl_output_interface.name) != 0 || version < WL_OUTPUT_NAME_SINCE_VERSION) return;
            auto& list = *static_cast<std::vector<std::unique_ptr<OutputDescription>>*>(data);
            auto output = std::make_unique<OutputDescription>();
            output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, WL_OUTPUT_NAME_SINCE_VERSION));
            static const wl_output_listener listener{&OutputDescription::geometry, &OutputDescription::mode,  &OutputDescription::done,
                                                     &OutputDescription::scale,    &OutputDescription::named, &OutputDescription::description};
            wl_output_add_listener(output->proxy, &listener, output.get());
            list.push_back(std::move(output));
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(connection.display);
    wl_registry_add_listener(registry, &registryListener, &outputs);
    // The second round brings what the outputs bound in the first describe.
    const bool answered = wl_display_roundtrip(connection.display) >= 0 && wl_display_roundtrip(connection.display) >= 0;
    std::vector<OutputDescription> described;
    for (const auto& output : outputs) {
        described.push_back({nullptr, output->name, output->transform});
        wl_output_release(output->proxy);
    }
    wl_registry_destroy(registry);
    return answered ? described : std::vector<OutputDescription>{};
}

// What the compositor offers on the queue: the screen copy manager and shared memory.
struct Globals {
    wl_proxy* manager = nullptr;
    wl_shm* shm = nullptr;

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* self = static_cast<Globals*>(data);
        if (std::strcmp(interface, kManagerInterface.name) == 0 && !self->manager) {
            // Version 3 tells when every buffer type was offered; 1 and 2 copy at the first.
            self->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, std::min<std::uint32_t>(version, 3)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->shm) {
            self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
};

// A queue of our own on the application's connection, with the globals bound on it.
class Session {
public:
    explicit Session(wl_display* display) : display_(display) {
        queue_ = wl_display_create_queue(display_);
        wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
        registry_ = wl_display_get_registry(wrapper_);
        static const wl_registry_listener listener{&Globals::global, &Globals::globalRemoved};
        wl_registry_add_listener(registry_, &listener, &globals_);
        answered_ = wl_display_roundtrip_queue(display_, queue_) >= 0;
    }
    ~Session() {
        if (globals_.manager) wl_proxy_marshal_flags(globals_.manager, kManagerDestroy, nullptr, wl_proxy_get_version(globals_.manager), WL_MARSHAL_FLAG_DESTROY);
        if (globals_.shm) wl_shm_destroy(globals_.shm);
        wl_registry_destroy(registry_);
        wl_proxy_wrapper_destroy(wrapper_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool offered() const { return answered_ && globals_.manager && globals_.shm; }
    wl_proxy* manager() const { return globals_.manager; }
    wl_shm* shm() const { return globals_.shm; }

    // Reads and dispatches the queue's events once, waiting up to `timeoutMs`. Another thread
    // (Qt's) may read the same connection: libwayland's read protocol lets either read for both.
    enum class Turn { dispatched, timedOut, failed };
    Turn dispatch(int timeoutMs) {
        if (wl_display_prepare_read_queue(display_, queue_) != 0) {
            // Events already read (by Qt's thread too) wait on the queue.
            return wl_display_dispatch_queue_pending(display_, queue_) < 0 ? Turn::failed : Turn::dispatched;
        }
        wl_display_flush(display_);
        pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
        const int ready = poll(&descriptor, 1, timeoutMs);
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            return ready == 0 ? Turn::timedOut : Turn::failed;
        }
        if (wl_display_read_events(display_) < 0) return Turn::failed;
        return wl_display_dispatch_queue_pending(display_, queue_) < 0 ? Turn::failed : Turn::dispatched;
    }

private:
    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    bool answered_ = false;
};

// One output's copy: the frame, the shared memory buffer it is copied into, and its state.
class FrameCopy {
public:
    FrameCopy(wl_proxy* manager, wl_shm* shm, wl_output* output) : shm_(shm) {
        frame_ = wl_proxy_marshal_flags(manager, kCaptureOutput, &kFrameInterface, wl_proxy_get_version(manager), 0, nullptr,
                                        std::int32_t(0), output);
        version_ = wl_proxy_get_version(manager);
        static const Listener listener{&FrameCopy::buffer, &FrameCopy::flags,        &FrameCopy::ready,     &FrameCopy::failed,
                                       &FrameCopy::damage, &FrameCopy::linuxDmabuf, &FrameCopy::bufferDone};
        wl_proxy_add_listener(frame_, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), this);
    }
    ~FrameCopy() {
        if (frame_) wl_proxy_marshal_flags(frame_, kFrameDestroy, nullptr, wl_proxy_get_version(frame_), WL_MARSHAL_FLAG_DESTROY);
        if (buffer_) wl_buffer_destroy(buffer_);
        if (pixels_) munmap(pixels_, size_);
    }
    FrameCopy(const FrameCopy&) = delete;
    FrameCopy& operator=(const FrameCopy&) = delete;

    bool finished() const { return done_ || !error_.isEmpty(); }
    const QString& error() const { return error_; }
    // The copied pixels as RGB32, rows from the top.
    QImage image() const {
        QImage view(static_cast<const uchar*>(pixels_), int(width_), int(height_), qsizetype(stride_), imageFormat(format_));
        // A copy either way: the shared memory goes with the frame.
        QImage image = view.format() == QImage::Format_RGB32 ? view.copy() : view.convertToFormat(QImage::Format_RGB32);
        // Screen buffers carry no meaningful alpha; RGB32 wants it opaque.
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
        }
        return (flags_ & kYInvert) ? image.mirrored(false, true) : image;
    }

private:
    struct Listener {
        void (*buffer)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
        void (*flags)(void*, wl_proxy*, std::uint32_t);
        void (*ready)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
        void (*failed)(void*, wl_proxy*);
        void (*damage)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
        void (*linuxDmabuf)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
        void (*bufferDone)(void*, wl_proxy*);
    };

    static void buffer(void* data, wl_proxy*, std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
        auto* self = static_cast<FrameCopy*>(data);
        // The first shared memory format we read wins; later offers are alternatives.
        if (self->offeredShm_ || imageFormat(format) == QImage::Format_Invalid) return;
        self->offeredShm_ = true;
        self->format_ = format;
        self->width_ = width;
        self->height_ = height;
        self->stride_ = stride;
        if (self->version_ < 3) self->startCopy();
    }
    static void flags(void* data, wl_proxy*, std::uint32_t flags) { static_cast<FrameCopy*>(data)->flags_ = flags; }
    static void ready(void* data, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t) { static_cast<FrameCopy*>(data)->done_ = true; }
    static void failed(void* data, wl_proxy*) { static_cast<FrameCopy*>(data)->fail(QStringLiteral("the compositor could not copy the output")); }
    static void damage(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void linuxDmabuf(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void bufferDone(void* data, wl_proxy*) {
        auto* self = static_cast<FrameCopy*>(data);
        if (!self->offeredShm_) {
            self->fail(QStringLiteral("the compositor offers no 32-bit shared memory buffer for the output"));
            return;
        }
        self->startCopy();
    }

    void fail(const QString& error) {
        if (error_.isEmpty()) error_ = error;
    }

    void startCopy() {
        if (buffer_) return;
        if (width_ == 0 || height_ == 0 || stride_ < width_ * 4) {
            fail(QStringLiteral("the compositor offers a buffer of %1x%2 pixels, %3 bytes a row").arg(width_).arg(height_).arg(stride_));
            return;
        }
        size_ = std::size_t(stride_) * height_;
        const int fd = memfd_create("nuvlo-screencopy", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(size_)) != 0) {
            if (fd >= 0) close(fd);
            fail(QStringLiteral("no shared memory for the output's %1 bytes").arg(size_));
            return;
        }
        void* pixels = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            close(fd);
            fail(QStringLiteral("the output's shared memory could not be mapped"));
            return;
        }
        pixels_ = pixels;
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, std::int32_t(size_));
        buffer_ = wl_shm_pool_create_buffer(pool, 0, std::int32_t(width_), std::int32_t(height_), std::int32_t(stride_), format_);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_proxy_marshal_flags(frame_, kFrameCopy, nullptr, wl_proxy_get_version(frame_), 0, buffer_);
    }

    wl_shm* shm_;
    wl_proxy* frame_ = nullptr;
    std::uint32_t version_ = 1;
    bool offeredShm_ = false;
    std::uint32_t format_ = 0, width_ = 0, height_ = 0, stride_ = 0, flags_ = 0;
    wl_buffer* buffer_ = nullptr;
    void* pixels_ = nullptr;
    std::size_t size_ = 0;
    bool done_ = false;
    QString error_;
};

}  // namespace

QImage WaylandScreencopy::upright(const QImage& buffer, std::int32_t transform) {
    // The transform says how the output shows its buffer: the picture as the user sees it is the
    // buffer mirrored first (the flipped ones, about its vertical axis), then turned a quarter
    // clockwise per step (sway's "transform 90" puts the buffer's left column on top).
    QImage image = (transform & WL_OUTPUT_TRANSFORM_FLIPPED) ? buffer.mirrored(true, false) : buffer;
    const int quarters = transform & 3;
    if (quarters == 0) return image;
    return image.transformed(QTransform().rotate(90.0 * quarters));
}

WaylandScreencopy::Outcome WaylandScreencopy::copy(wl_display* display, const std::vector<wl_output*>& outputs,
                                                   const std::vector<QString>& names, int timeoutMs) {
    if (!display) return {false, {}, QStringLiteral("no Wayland connection")};
    Session session(display);
    if (!session.offered()) return {false, {}, QStringLiteral("the compositor offers no screen copy")};
    std::vector<std::unique_ptr<FrameCopy>> frames;
    for (wl_output* output : outputs) {
        if (!output) return {true, {}, QStringLiteral("an output has no Wayland object")};
        frames.push_back(std::make_unique<FrameCopy>(session.manager(), session.shm(), output));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto allFinished = [&] {
        for (const auto& frame : frames) {
            if (!frame->finished()) return false;
        }
        return true;
    };
    while (!allFinished()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return {true, {}, QStringLiteral("the compositor did not copy the outputs within %1 ms").arg(timeoutMs)};
        const Session::Turn turn = session.dispatch(int(left));
        if (turn == Session::Turn::failed) return {true, {}, QStringLiteral("the Wayland connection failed while copying the outputs")};
    }
    const std::vector<OutputDescription> transforms = outputTransforms();
    Outcome outcome{true, {}, {}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i]->error().isEmpty()) return {true, {}, frames[i]->error()};
        std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
        for (const OutputDescription& output : transforms) {
            if (i < names.size() && !names[i].isEmpty() && QString::fromStdString(output.name) == names[i]) transform = output.transform;
        }
        outcome.images.push_back(upright(frames[i]->image(), transform));
    }
    return outcome;
}

}  // namespace nuvlo::platformgui
