#pragma once

// An image inserted into the editor: one attachment character whose attachment holds the picture
// and sizes it to the width of the text, less 12, keeping its aspect ratio. It keeps a copy
// scaled to the size it is shown at, so repaints never scale the full picture.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextObjectInterface>

#include <memory>
#include <optional>

#include "NuvloCore/Image/RGBAImage.h"

class QAbstractTextDocumentLayout;
class QPainter;

namespace nuvlo::editor {

class NuvloGalleryAttachment {
public:
    static constexpr qreal kContainerInset = 12;

    explicit NuvloGalleryAttachment(QImage image = {}) : image_(std::move(image)) {}

    const QImage& image() const noexcept { return image_; }
    void setImage(QImage image);
    // The image's pixels as the post document holds a picture not yet uploaded: made once, so
    // every reading of the document gives the same picture.
    const core::SharedRGBAImage& pixels() const;

    // The layout it was inserted into; it lapses when that layout goes away.
    QPointer<QAbstractTextDocumentLayout> textLayoutManager;

    // The image's rectangle for a text `containerWidth` wide: the container's width less 12,
    // as high as the aspect ratio keeps it. Without a container, or an image with no pixels to
    // scale, the proposed line rectangle.
    QRectF attachmentBounds(std::optional<qreal> containerWidth, const QRectF& proposedLineFragment) const;

    // The picture at `size` device pixels: a copy made once and made again only when the image
    // is shown wider than it; narrower repaints scale the copy down.
    const QImage& shownCopy(QSize size);
    // The copy made so far (null before the first paint).
    const QImage& cachedCopy() const noexcept { return shownCopy_; }

    // The attachment a character's format carries, or nothing.
    static std::shared_ptr<NuvloGalleryAttachment> of(const QTextFormat& format);
    // The format of a character carrying `attachment`, on top of `base`.
    static QTextCharFormat charFormat(std::shared_ptr<NuvloGalleryAttachment> attachment, QTextCharFormat base = {});

private:
    QImage image_;
    QImage shownCopy_;
    mutable core::SharedRGBAImage pixels_;
};

// The view of one gallery attachment: its size from the attachment's layout and the image.
class GalleryAttachmentView {
public:
    explicit GalleryAttachmentView(NuvloGalleryAttachment* attachment) : textAttachment(attachment) {}

    NuvloGalleryAttachment* textAttachment;

    QSizeF intrinsicContentSize() const;
    // Draws the image scaled into the rectangle asked for.
    void draw(QPainter& painter, const QRectF& dirtyRect) const;
};

// Lays out and draws the gallery characters of a document (registered on its layout).
class NuvloGalleryAttachmentViewProvider : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

}  // namespace nuvlo::editor

Q_DECLARE_METATYPE(std::shared_ptr<nuvlo::editor::NuvloGalleryAttachment>)
