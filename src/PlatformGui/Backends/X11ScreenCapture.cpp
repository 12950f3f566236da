#include "PlatformGui/Backends/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QImage>
#include <qpa/qplatformscreen.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

[[noreturn]] void fail(const std::string& message) { throw PlatformGuiError(PlatformGuiError::Code::captureFailed, message); }

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "The application is not connected to an X server");
    }
    return x11->connection();
}

std::vector<xcb_screen_t*> rootScreens(xcb_connection_t* connection) {
    std::vector<xcb_screen_t*> screens;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) screens.push_back(it.data);
    return screens;
}

// Only the layout every current X server uses for true colour: 32 bits a pixel, least
// significant byte first, which is QImage::Format_RGB32 in memory.
void requireThirtyTwoBitPixels(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) fail("The X server sends pixels most significant byte first");
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen.root_depth) {
            if (it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32) return;
            break;
        }
    }
    fail("The root window's pixel format (depth " + std::to_string(screen.root_depth) + ") is not 32 bits a pixel");
}

bool serverSharesMemory(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    return extension && extension->present;
}

void freeReply(void* reply) { std::free(reply); }

// As Qt turns a screen's device pixels into points: the top-left corner stays in pixels, the
// size is divided by the ratio and rounded to whole points.
QRect logicalGeometry(const QRect& native, qreal ratio) {
    if (!(ratio > 0)) ratio = 1;
    return {native.topLeft(), QSize(static_cast<int>(std::lround(native.width() / ratio)), static_cast<int>(std::lround(native.height() / ratio)))};
}

struct Pending {
    const X11MonitorRegion* region = nullptr;
    xcb_window_t root = 0;
    std::shared_ptr<X11ScreenCapture::KeptSegment> segment;
    xcb_shm_get_image_cookie_t sharedCookie{};
    xcb_get_image_cookie_t plainCookie{};
    QImage image;
};

xcb_get_image_cookie_t requestPlain(xcb_connection_t* connection, xcb_window_t root, const QRect& r) {
    return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                         static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()), ~0u);
}

QImage receivePlain(xcb_connection_t* connection, xcb_get_image_cookie_t cookie, const X11MonitorRegion& region) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, &error);
    if (!reply) {
        const int code = error ? error->error_code : 0;
        std::free(error);
        fail("Monitor " + region.name.toStdString() + " could not be read (X error " + std::to_string(code) + ")");
    }
    const QSize size = region.native.size();
    if (xcb_get_image_data_length(reply) < size.width() * size.height() * 4) {
        std::free(reply);
        fail("Monitor " + region.name.toStdString() + " came back short");
    }
    // The reply's buffer becomes the image's pixels; the image frees it.
    return QImage(xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32, freeReply, reply);
}

}  // namespace

// A segment of our own, attached on the server once and kept between captures. It is marked for
// removal as soon as the server has attached it, so it goes away when both we and the server
// have let go of it, whatever happens to this process. Images made from it hold it: the memory
// stays mapped until the last of them and this capture's pool are gone.
struct X11ScreenCapture::KeptSegment {
    int id = -1;
    void* address = nullptr;
    std::size_t bytes = 0;
    xcb_shm_seg_t xcbSegment = 0;
    std::optional<xcb_void_cookie_t> attaching;  // checked after the first image's reply
    bool attached = false;
    std::atomic<bool> inUse = false;  // an image made from it is alive (cleared on any thread)

    KeptSegment() = default;
    KeptSegment(const KeptSegment&) = delete;
    KeptSegment& operator=(const KeptSegment&) = delete;
    ~KeptSegment() {
        if (address) shmdt(address);
    }
};

namespace {

std::shared_ptr<X11ScreenCapture::KeptSegment> makeSegment(xcb_connection_t* connection, std::size_t bytes) {
    auto segment = std::make_shared<X11ScreenCapture::KeptSegment>();
    segment->id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment->id < 0) return nullptr;
    void* address = shmat(segment->id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment->id, IPC_RMID, nullptr);
        return nullptr;
    }
    segment->address = address;
    segment->bytes = bytes;
    segment->xcbSegment = xcb_generate_id(connection);
    segment->attaching = xcb_shm_attach_checked(connection, segment->xcbSegment, static_cast<std::uint32_t>(segment->id), 0);
    return segment;
}

// Waits for the server's answer to the segment's attach request; from then on the segment goes
// away once both sides let go of it.
void settleAttach(xcb_connection_t* connection, X11ScreenCapture::KeptSegment& segment) {
    if (!segment.attaching) return;
    xcb_generic_error_t* attachError = xcb_request_check(connection, *segment.attaching);
    segment.attached = attachError == nullptr;
    std::free(attachError);
    segment.attaching.reset();
    shmctl(segment.id, IPC_RMID, nullptr);
}

// Has the server write a monitor's pixels into a fresh segment once, then writes every page on our
// side: both processes have each page mapped before the first capture. A first write to a page
// is a fault per page in each process, and under a virtual machine's shadow page tables 8 MiB of
// them cost 100-250 ms, where a written segment is read into in a millisecond. What the server
// wrote is cleared again: no picture of the screen is kept that nobody asked for.
void writeOnce(xcb_connection_t* connection, X11ScreenCapture::KeptSegment& segment, xcb_window_t root, const QRect& r) {
    const xcb_shm_get_image_cookie_t cookie =
        xcb_shm_get_image(connection, root, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                          static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          segment.xcbSegment, 0);
    std::free(xcb_shm_get_image_reply(connection, cookie, nullptr));
    std::memset(segment.address, 0, segment.bytes);
}

// The cleanup of an image over a kept segment: the segment may be written again.
void releaseImage(void* info) {
    auto* holder = static_cast<std::shared_ptr<X11ScreenCapture::KeptSegment>*>(info);
    (*holder)->inUse.store(false, std::memory_order_release);
    delete holder;
}

}  // namespace

X11ScreenCapture::X11ScreenCapture(xcb_connection_t* connection, MonitorSource monitors)
    : connection_(connection), monitors_(std::move(monitors)) {}

X11ScreenCapture::~X11ScreenCapture() {
    // Qt's connection may be gone before us; the server then dropped our attachments with it.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const bool connectionAlive = keptOn_ == connection_ || (x11 && x11->connection() == keptOn_);
    if (!connectionAlive) keptOn_ = nullptr;
    detachAll();
}

void X11ScreenCapture::detach(KeptSegment& segment) {
    if (segment.attached && keptOn_ && !xcb_connection_has_error(keptOn_)) xcb_shm_detach(keptOn_, segment.xcbSegment);
    segment.attached = false;
}

void X11ScreenCapture::detachAll() {
    for (const auto& segment : kept_) detach(*segment);
    kept_.clear();
    if (keptOn_ && !xcb_connection_has_error(keptOn_)) xcb_flush(keptOn_);
}

std::size_t X11ScreenCapture::keptResidentBytes() const {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t resident = 0;
    for (const auto& segment : kept_) {
        const std::size_t pages = (segment->bytes + page - 1) / page;
        std::vector<unsigned char> map(pages);
        if (mincore(segment->address, pages * page, map.data()) != 0) continue;
        for (unsigned char bits : map) resident += (bits & 1) ? page : 0;
    }
    return resident;
}

std::shared_ptr<X11ScreenCapture::KeptSegment> X11ScreenCapture::segmentFor(xcb_connection_t* connection, std::size_t bytes,
                                                                           std::vector<std::shared_ptr<KeptSegment>>& taken) {
    for (const auto& segment : kept_) {
        if (segment->bytes != bytes || segment->inUse.load(std::memory_order_acquire)) continue;
        if (std::find(taken.begin(), taken.end(), segment) != taken.end()) continue;
        taken.push_back(segment);
        return segment;
    }
    auto segment = makeSegment(connection, bytes);
    if (segment) taken.push_back(segment);
    return segment;
}

namespace {

// The pointer's pixel in a monitor whose pixels begin at `origin` of `root`, asked of the server
// on Qt's own connection (one round trip): the position in the server's own pixels, not Qt's
// rounded points. The connection is looked up on every call, so a reader kept past the
// application's connection answers nothing rather than using a closed one.
std::function<std::optional<QPoint>()> pointerPixelReader(xcb_window_t root, QPoint origin) {
    return [root, origin]() -> std::optional<QPoint> {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection)) return std::nullopt;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        if (!reply) return std::nullopt;
        const bool onThisScreen = reply->same_screen;
        const QPoint pixel(reply->root_x - origin.x(), reply->root_y - origin.y());
        std::free(reply);
        if (!onThisScreen) return std::nullopt;
        return pixel;
    };
}

}  // namespace

std::vector<X11MonitorRegion> X11ScreenCapture::applicationMonitors(xcb_connection_t* connection) {
    const std::size_t rootCount = rootScreens(connection).size();
    int defaultScreen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &defaultScreen)) std::free(host);
    if (defaultScreen < 0 || static_cast<std::size_t>(defaultScreen) >= rootCount) defaultScreen = 0;

    // Root windows in the order Qt lists its virtual desktops.
    std::vector<int> rootOrder{defaultScreen};
    for (int i = 0; i < static_cast<int>(rootCount); ++i) {
        if (i != defaultScreen) rootOrder.push_back(i);
    }

    std::vector<QList<QScreen*>> desktops;
    std::vector<X11MonitorRegion> regions;
    for (QScreen* screen : QGuiApplication::screens()) {
        std::size_t desktop = 0;
        while (desktop < desktops.size() && !desktops[desktop].contains(screen)) ++desktop;
        if (desktop == desktops.size()) desktops.push_back(screen->virtualSiblings());
        if (desktop >= rootOrder.size()) fail("Qt shows more desktops than the X server has screens");
        // The monitor's pixels as the server reports them (RandR's monitor, or the root window
        // without RandR), never a scaled logical size: Qt rounds that to whole points, and the
        // rounded size times the ratio can end a pixel past the root (853 x 1.5 = 1279.5).
        const QRect native = screen->handle() ? screen->handle()->geometry() : QRect();
        // The ratio Qt maps this screen's windows and pointer positions with. With several X
        // screens of one name, Qt 6.4 sizes a screen's logical geometry with its own factor but
        // maps its windows with another's: the overlay's size in points comes from the pixels
        // and the ratio Qt really applies, so the window covers exactly the monitor's pixels.
        const qreal ratio = screen->devicePixelRatio();
        const QRect logical = logicalGeometry(native, ratio);
        regions.push_back({screen, screen->name(), rootOrder[desktop], native, logical, ratio});
    }
    return regions;
}

QCoro::Task<std::vector<MonitorImage>> X11ScreenCapture::captureMonitors() { co_return capture(); }

xcb_connection_t* X11ScreenCapture::useConnection() {
    xcb_connection_t* connection = connection_ ? connection_ : qtConnection();
    if (xcb_connection_has_error(connection)) fail("The connection to the X server is broken");
    if (keptOn_ != connection) {
        // Segments attached on another connection cannot serve this one.
        detachAll();
        keptOn_ = connection;
    }
    return connection;
}

MonitorImage X11ScreenCapture::monitorOf(const X11MonitorRegion& region, QImage image,
                                         std::function<std::optional<QPoint>()> pointerPixel) {
    return {region.screen, region.name, region.logical, region.devicePixelRatio, std::move(image), std::move(pointerPixel)};
}

std::vector<MonitorImage> X11ScreenCapture::prepare() {
    xcb_connection_t* connection = useConnection();
    const std::vector<X11MonitorRegion> regions = monitors_ ? monitors_() : applicationMonitors(connection);
    const std::vector<xcb_screen_t*> roots = rootScreens(connection);
    std::vector<MonitorImage> monitors;
    std::vector<std::shared_ptr<KeptSegment>> taken;
    const bool shared = sharedMemoryAllowed_ && serverSharesMemory(connection);
    for (const X11MonitorRegion& region : regions) {
        monitors.push_back(monitorOf(region, QImage(), nullptr));
        if (!shared || region.native.isEmpty()) continue;
        const std::size_t bytes = static_cast<std::size_t>(region.native.width()) * region.native.height() * 4;
        const auto reusable = std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) {
            return kept->bytes == bytes && !kept->inUse.load(std::memory_order_acquire) &&
                   std::find(taken.begin(), taken.end(), kept) == taken.end();
        });
        if (reusable != kept_.end()) {
            taken.push_back(*reusable);
            continue;
        }
        if (auto segment = makeSegment(connection, bytes)) {
            settleAttach(connection, *segment);
            if (segment->attached) {
                if (region.rootIndex >= 0 && static_cast<std::size_t>(region.rootIndex) < roots.size()) {
                    writeOnce(connection, *segment, roots[region.rootIndex]->root, region.native);
                }
                taken.push_back(segment);
                kept_.push_back(std::move(segment));
            }
        }
    }
    return monitors;
}

std::vector<MonitorImage> X11ScreenCapture::capture() {
    xcb_connection_t* connection = useConnection();
    const std::vector<X11MonitorRegion> regions = monitors_ ? monitors_() : applicationMonitors(connection);
    const std::vector<xcb_screen_t*> roots = rootScreens(connection);
    const bool shared = sharedMemoryAllowed_ && serverSharesMemory(connection);

    std::vector<Pending> pending(regions.size());
    std::vector<std::shared_ptr<KeptSegment>> taken;
    // Every monitor checked before any segment is made, so a refusal leaves none half set up.
    for (const X11MonitorRegion& region : regions) {
        if (region.rootIndex < 0 || static_cast<std::size_t>(region.rootIndex) >= roots.size()) fail("No such X screen");
        if (region.native.isEmpty()) fail("Monitor " + region.name.toStdString() + " has no pixels");
        requireThirtyTwoBitPixels(connection, *roots[region.rootIndex]);
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const X11MonitorRegion& region = regions[i];
        Pending& p = pending[i];
        p.region = &region;
        p.root = roots[region.rootIndex]->root;
        const QRect& r = region.native;
        if (shared) p.segment = segmentFor(connection, static_cast<std::size_t>(r.width()) * r.height() * 4, taken);
        if (p.segment) {
            p.sharedCookie = xcb_shm_get_image(connection, p.root, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                                               static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()), ~0u,
                                               XCB_IMAGE_FORMAT_Z_PIXMAP, p.segment->xcbSegment, 0);
        } else {
            p.plainCookie = requestPlain(connection, p.root, r);
        }
    }
    xcb_flush(connection);

    // Collect every reply before reporting a failure, so no reply or segment is left behind.
    std::optional<PlatformGuiError> firstError;
    bool allShared = !pending.empty();
    std::vector<std::shared_ptr<KeptSegment>> keep;
    for (Pending& p : pending) {
        try {
            if (p.segment) {
                KeptSegment& segment = *p.segment;
                xcb_generic_error_t* error = nullptr;
                xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(connection, p.sharedCookie, &error);
                std::free(error);
                settleAttach(connection, segment);
                if (reply) {
                    std::free(reply);
                    const QSize size = p.region->native.size();
                    segment.inUse.store(true, std::memory_order_release);
                    p.image = QImage(static_cast<uchar*>(segment.address), size.width(), size.height(), size.width() * 4,
                                     QImage::Format_RGB32, releaseImage, new std::shared_ptr<KeptSegment>(p.segment));
                    keep.push_back(std::move(p.segment));
                    continue;
                }
                // The server could not use the segment (a remote server, say): read it plainly.
                detach(segment);
                p.segment.reset();
                allShared = false;
                p.image = receivePlain(connection, requestPlain(connection, p.root, p.region->native), *p.region);
            } else {
                allShared = false;
                p.image = receivePlain(connection, p.plainCookie, *p.region);
            }
        } catch (const PlatformGuiError& error) {
            if (!firstError) firstError = error;
        }
    }
    // Kept for the next capture: what this one used. A kept segment it passed over is still held
    // by an older image; the server lets go of it now and the image keeps its memory.
    for (const auto& segment : kept_) {
        if (std::find(keep.begin(), keep.end(), segment) == keep.end()) detach(*segment);
    }
    kept_ = std::move(keep);
    if (firstError) throw *firstError;
    usedSharedMemory_ = allShared;

    std::vector<MonitorImage> images;
    images.reserve(pending.size());
    for (Pending& p : pending) {
        images.push_back(monitorOf(*p.region, std::move(p.image),
                                   // Only on Qt's connection: the one the overlays' pointer events come through.
                                   connection_ ? nullptr : pointerPixelReader(p.root, p.region->native.topLeft())));
    }
    return images;
}

}  // namespace nuvlo::platformgui
