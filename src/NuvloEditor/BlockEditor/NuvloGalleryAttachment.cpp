#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::editor {

namespace {

using AttachmentPointer = std::shared_ptr<NuvloGalleryAttachment>;

std::optional<qreal> containerWidthOf(const QTextDocument* document) {
    if (!document || document->textWidth() < 0) return std::nullopt;
    return document->textWidth();
}

QString describe(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}  // namespace

void NuvloGalleryAttachment::setImage(QImage image) {
    image_ = std::move(image);
    shownCopy_ = {};
    pixels_.reset();
}

const core::SharedRGBAImage& NuvloGalleryAttachment::pixels() const {
    if (pixels_) return pixels_;
    const QImage rgba = image_.convertToFormat(QImage::Format_RGBA8888);
    auto pixels = std::make_shared<core::RGBAImage>();
    pixels->width = rgba.width();
    pixels->height = rgba.height();
    pixels->bytes.resize(std::size_t(rgba.width()) * rgba.height() * 4);
    for (int row = 0; row < rgba.height(); ++row)
        std::copy_n(rgba.constScanLine(row), std::size_t(rgba.width()) * 4, pixels->bytes.data() + std::size_t(row) * rgba.width() * 4);
    pixels_ = std::move(pixels);
    return pixels_;
}

QRectF NuvloGalleryAttachment::attachmentBounds(std::optional<qreal> containerWidth,
                                                const QRectF& proposedLineFragment) const {
    // An image without pixels has no aspect ratio to keep.
    if (image_.isNull() || image_.width() <= 0 || image_.height() <= 0 || !containerWidth) return proposedLineFragment;
    const qreal width = std::max<qreal>(0, *containerWidth - kContainerInset);
    return {0, 0, width, width / image_.width() * image_.height()};
}

const QImage& NuvloGalleryAttachment::shownCopy(QSize size) {
    if (image_.isNull() || size.isEmpty()) return shownCopy_;
    if (shownCopy_.isNull() || shownCopy_.width() < size.width()) {
        shownCopy_ = size.width() >= image_.width() ? image_
                                                    : image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return shownCopy_;
}

std::shared_ptr<NuvloGalleryAttachment> NuvloGalleryAttachment::of(const QTextFormat& format) {
    if (format.objectType() != kGalleryObject) return nullptr;
    const QVariant value = format.property(kGalleryAttachmentProperty);
    if (value.metaType() != QMetaType::fromType<AttachmentPointer>()) return nullptr;
    return value.value<AttachmentPointer>();
}

QTextCharFormat NuvloGalleryAttachment::charFormat(std::shared_ptr<NuvloGalleryAttachment> attachment,
                                                   QTextCharFormat base) {
    base.setObjectType(kGalleryObject);
    base.setProperty(kGalleryAttachmentProperty, QVariant::fromValue(std::move(attachment)));
    return base;
}

QSizeF GalleryAttachmentView::intrinsicContentSize() const {
    if (!textAttachment) return {0, 0};
    const auto* layout = textAttachment->textLayoutManager.data();
    const auto container = containerWidthOf(layout ? layout->document() : nullptr);
    return textAttachment->attachmentBounds(container, QRectF(0, 0, 0, 0)).size();
}

void GalleryAttachmentView::draw(QPainter& painter, const QRectF& dirtyRect) const {
    runtime::logger("NuvloEditor")->debug("draw in {}", describe(dirtyRect).toStdString());
    if (!textAttachment || textAttachment->image().isNull()) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(dirtyRect.width() * ratio)),
                       static_cast<int>(std::ceil(dirtyRect.height() * ratio)));
    const QImage& copy = textAttachment->shownCopy(pixels);
    if (copy.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(dirtyRect, copy);
    painter.restore();
}

QSizeF NuvloGalleryAttachmentViewProvider::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const auto attachment = NuvloGalleryAttachment::of(format);
    const qreal lineHeight = QFontMetricsF(format.toCharFormat().font()).height();
    const auto container = containerWidthOf(document);
    const QRectF proposed(0, 0, container.value_or(0), lineHeight);
    if (!attachment) return proposed.size();
    return attachment->attachmentBounds(container, proposed).size();
}

void NuvloGalleryAttachmentViewProvider::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                                    const QTextFormat& format) {
    const auto attachment = NuvloGalleryAttachment::of(format);
    GalleryAttachmentView(attachment.get()).draw(*painter, rect);
}

}  // namespace nuvlo::editor
