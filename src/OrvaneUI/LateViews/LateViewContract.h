#pragma once

// What the kit and its late-loaded view modules share. Qt WebEngine, Qt Multimedia and Qt's
// OpenGL widgets are large (WebEngine brings Chromium, all three the GL driver), and most runs
// show none of these views, so each lives in a module of its own that LateViewModule loads when
// the first such view is shown. This header is the whole contract between the two sides: plain
// C++ and Qt's core, GUI and widget types, never a type of those toolkits.
//
// Each module exports one C function named by its entry name, returning its entry; the entry's
// version is read before anything else of it, so a module built against another shape of this
// header is refused instead of called.

#include <QColor>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QOpenGLContext;
class QWidget;

namespace orvane::ui {

// Raise it with any change to the types below.
inline constexpr int kLateViewInterfaceVersion = 1;

// --- the web view module ---------------------------------------------------------------------

struct WebViewSetup {
    // The script to run after each finished load, read at that moment; none runs nothing.
    std::function<std::optional<QString>()> onMountedScript;
    // Pages of another origin never run the script (scheme, host and port as QUrl::adjusted
    // with RemovePath | RemoveQuery | RemoveFragment | RemoveUserInfo gives them).
    std::function<QUrl()> scriptOrigin;
    // An http(s) link that asked for a new window: the program opens it in the system browser.
    std::function<void(const QUrl&)> openExternally;
    // After each load: the URL it ended on, whether it finished, whether the script ran.
    std::function<void(const QUrl& url, bool finished, bool scriptRan)> loaded;
};

class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    // The view; the backend owns it until the caller reparents it (deleting the view is enough).
    virtual QWidget* widget() = 0;
    // A fresh load of `url`, also when it is the URL already shown. Only http(s) is loaded.
    virtual void load(const QUrl& url) = 0;
};

struct WebViewEntry {
    int interfaceVersion;  // first, so that any module can be asked
    WebViewBackend* (*create)(QWidget* parent, WebViewSetup setup);
};

inline constexpr const char* kWebViewEntryName = "orvaneLateWebViewEntry";
using WebViewEntryFunction = const WebViewEntry* (*)();

// --- the video module ------------------------------------------------------------------------

// A muted video that starts over at its end.
class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    virtual QWidget* widget() = 0;
    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    // Back to the start, paused.
    virtual void rewindAndPause() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isMuted() const = 0;
    virtual bool loops() const = 0;
};

struct VideoEntry {
    int interfaceVersion;
    VideoBackend* (*create)(QWidget* parent);
};

inline constexpr const char* kVideoEntryName = "orvaneLateVideoEntry";
using VideoEntryFunction = const VideoEntry* (*)();

// --- the GPU view module ---------------------------------------------------------------------

// Draws one frame with the view's current GL context, of the given size in device pixels.
using GPUDrawCallback = std::function<void(QOpenGLContext& context, QSize pixelSize)>;

class GPUViewBackend {
public:
    virtual ~GPUViewBackend() = default;
    virtual QWidget* widget() = 0;
    // Whether the view got a GL context; without one it shows nothing and draws nothing.
    virtual bool hasContext() const = 0;
    virtual int framesDrawn() const = 0;
};

struct GPUViewEntry {
    int interfaceVersion;
    GPUViewBackend* (*create)(QWidget* parent, GPUDrawCallback draw);
};

inline constexpr const char* kGPUViewEntryName = "orvaneLateGPUViewEntry";
using GPUViewEntryFunction = const GPUViewEntry* (*)();

}  // namespace orvane::ui
