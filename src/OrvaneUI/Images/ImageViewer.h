#pragma once

// Wraps a widget (an image thumbnail) so that the image behind it opens in a separate window:
// black, resizable, with an empty title, centred on the screen under the pointer, sized to the
// image but at most 0.9 of that screen. There is at most one viewer window: opening one closes
// the previous. Without a presentation flag a click opens the window; with one, the owner opens
// and closes it through the flag, and the viewer sets the flag to false when the window closes.

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Images/ImageViewerView.h"

namespace orvane::ui {

class ImageViewer : public QWidget {
    Q_OBJECT

public:
    using ImageRenderer = ImageViewerView::ImageRenderer;

    // A remote image.
    ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, std::optional<QUrl> url,
                std::optional<QUrl> thumbnailURL, std::optional<QSizeF> imageSize, ImageRenderer renderer,
                QWidget* parent = nullptr);
    // An image the caller holds.
    ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, QImage image,
                std::optional<QSizeF> imageSize, QWidget* parent = nullptr);
    ~ImageViewer() override;

    // Closes any viewer window and opens a new one on the screen under the pointer (none opens
    // when the pointer is on no screen).
    void openWindow();

    // The one viewer window of the process, while there is one (it stays after closing, until
    // the next one replaces it).
    static QWidget* imageViewerWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImageViewer(QWidget* content, nuvlo::runtime::Published<bool>* isPresent, std::optional<QSizeF> imageSize,
                QWidget* parent);
    void windowClosed();

    QPointer<QWidget> content_;
    nuvlo::runtime::Published<bool>* isPresent_;
    std::optional<QImage> image_;
    std::optional<QUrl> url_;
    std::optional<QUrl> thumbnailURL_;
    std::optional<QSizeF> imageSize_;
    ImageRenderer renderer_ = ImageRenderer::cached;
    bool lastPresented_ = false;
    nuvlo::runtime::Subscription presentation_;
    QMetaObject::Connection closedConnection_;
};

}  // namespace orvane::ui
