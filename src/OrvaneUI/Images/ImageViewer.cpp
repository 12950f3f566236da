/*
 * Shows the image behind a widget in one top-level window shared by the whole process. A click on
 * the content, or a presentation flag turning true, leads to openWindow, which closes a visible
 * window, builds a new one around an ImageViewerView and shows it. Closing runs the window's
 * onClose, which calls windowClosed on each registered viewer. The window pointer and the viewer
 * list are statics without a lock, so all of this belongs on the GUI thread.
 */
#include "OrvaneUI/Images/ImageViewer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Images/ImageViewerGeometry.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "OrvaneUI/Desktop/ScreenGeometry.h"

namespace orvane::ui {
namespace {

// The process's one viewer window.
class ViewerWindowEvents : public QObject {
public:
    static ViewerWindowEvents& shared() {
        static ViewerWindowEvents events;
        return events;
    }
    // Becomes null by itself when the window is deleted, but still points to a window that is
    // merely closed.
    QPointer<QWidget> window;
};

// Reports its closing through a plain callback. The callback runs inside closeEvent, before Qt
// hides the window, so isVisible() is still true for the code it calls.
class ViewerWindow : public QWidget {
public:
    ViewerWindow() : QWidget(nullptr, Qt::Window) {}
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (onClose) onClose();
    }
};

}  // namespace

// Every viewer on screen is told when the window closes, whichever one opened it.
static std::vector<QPointer<ImageViewer>>& liveViewers() {
    static std::vector<QPointer<ImageViewer>> viewers;
    return viewers;
}

// Shared by both public constructors. The flag is kept as a raw pointer and not owned, so it must
// outlive the viewer.
ImageViewer::ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, std::optional<QSizeF> imageSize,
                         QWidget* parent)
    : QWidget(parent), content_(content), isPresent_(isPresent), imageSize_(imageSize) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_) {
        layout->addWidget(content_);
        // Mouse events go to the content rather than to this wrapper, so clicks have to be caught
        // by a filter.
        content_->installEventFilter(this);
    }
    if (isPresent_) {
        // Read before subscribing, so a flag that is already true opens nothing; it has to go to
        // false and back to true first.
        lastPresented_ = isPresent_->get();
        presentation_ = isPresent_->subscribe([this](const bool& presented) {
            if (presented == lastPresented_) return;  // only changes count
            lastPresented_ = presented;
            if (presented) {
                openWindow();
            } else if (QWidget* window = imageViewerWindow(); window && window->isVisible()) {
                window->close();
            }
        });
    }
    std::erase_if(liveViewers(), [](const QPointer<ImageViewer>& viewer) { return viewer.isNull(); });
    liveViewers().emplace_back(this);
}

ImageViewer::ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, std::optional<QUrl> url,
                         std::optional<QUrl> thumbnailURL, std::optional<QSizeF> imageSize, ImageRenderer renderer,
                         QWidget* parent)
    : ImageViewer(content, isPresent, imageSize, parent) {
    // Set only after the delegated constructor has subscribed, which works because openWindow
    // reads these fields when it is called.
    url_ = std::move(url);
    thumbnailURL_ = std::move(thumbnailURL);
    renderer_ = renderer;
}

ImageViewer::ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, QImage image,
                         std::optional<QSizeF> imageSize, QWidget* parent)
    : ImageViewer(content, isPresent, imageSize, parent) {
    image_ = std::move(image);
}

ImageViewer::~ImageViewer() {
    // The entry for this viewer is not null yet, since Qt clears QPointers in the base class
    // destructors; hence the comparison with this.
    std::erase_if(liveViewers(), [this](const QPointer<ImageViewer>& viewer) { return viewer.isNull() || viewer == this; });
}

QWidget* ImageViewer::imageViewerWindow() { return ViewerWindowEvents::shared().window; }

bool ImageViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::MouseButtonRelease && !isPresent_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that was pressed even if the pointer has left it. On
        // content 100 wide, a release at x = 120 therefore counts as a cancelled click.
        if (mouse->button() == Qt::LeftButton && content_->rect().contains(mouse->position().toPoint())) openWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void ImageViewer::openWindow() {
    ViewerWindowEvents& events = ViewerWindowEvents::shared();
    if (events.window && events.window->isVisible()) events.window->close();
    QScreen* screen = screenUnderMouse();
    // The previous window is closed by now but not replaced, so it remains the hidden current one.
    if (!screen) return;

    // The previous window is dropped once replaced (later: this may run inside one of its events).
    if (events.window) events.window->deleteLater();
    auto* window = new ViewerWindow();
    events.window = window;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QString());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The window is a top-level widget: hand it the image loader this viewer sees.
    setEnvironment<RemoteImageLoaderKey>(window, environment<RemoteImageLoaderKey>(this));

    // An image the caller holds takes precedence over the URLs. Copying it is cheap, as QImage
    // shares its pixels.
    auto* view = image_ ? new ImageViewerView(*image_, window) : new ImageViewerView(url_, thumbnailURL_, renderer_, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    window->onClose = [] {
        // Runs over a copy of the list: setting a flag can run owner code that creates or destroys
        // viewers, which would invalidate iterators into the original. Viewers destroyed on the
        // way show up as null.
        for (const QPointer<ImageViewer>& viewer : std::vector<QPointer<ImageViewer>>(liveViewers())) {
            if (viewer) viewer->windowClosed();
        }
    };
    window->setScreen(screen);
    window->setGeometry(imageViewerWindowFrame(screen->geometry(), imageSize_));
    // Showing starts the loading, because ImageViewerView begins in its first showEvent; the image
    // loader has to be set on the window before this.
    window->show();
    window->raise();
    window->activateWindow();
}

void ImageViewer::windowClosed() {
    if (!isPresent_) return;
    // Recorded before the flag changes, so the subscription sees no difference and does not call
    // close() on a window that is still closing.
    lastPresented_ = false;
    isPresent_->set(false);
}

}  // namespace orvane::ui
