#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>

#include "NuvloEditor/BlockEditor/EditorColors.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

std::optional<InlineCodeAttachment> InlineCodeAttachment::of(const QTextFormat& format) {
    if (format.objectType() != kInlineCodeObject) return std::nullopt;
    const QVariant contents = format.property(kAttachmentContentsProperty);
    if (contents.typeId() != QMetaType::QByteArray) return InlineCodeAttachment();
    return InlineCodeAttachment(contents.toByteArray());
}

QTextCharFormat InlineCodeAttachment::charFormat(QTextCharFormat base) const {
    base.setObjectType(kInlineCodeObject);
    if (contents_) base.setProperty(kAttachmentContentsProperty, *contents_);
    else base.clearProperty(kAttachmentContentsProperty);
    return base;
}

QString AttachmentView::attributedText() const {
    if (!attachment_ || !attachment_->contents()) return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*attachment_->contents());
    if (decoder.hasError()) return {};
    return text;
}

QSizeF AttachmentView::intrinsicContentSize() const {
    // The chip's text has no font of its own: the application's default font.
    const QFontMetricsF metrics(QApplication::font());
    return {kWidth, metrics.height() + 2};
}

void AttachmentView::draw(QPainter& painter, const QRectF& bounds) const {
    painter.save();
    painter.setClipRect(bounds);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    painter.fillPath(chip, systemIndigo());
    painter.setPen(QPen(systemRed(), 1));
    painter.drawPath(chip);

    const QString text = attributedText();
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(orvane::ui::textColor());
    // Centred across the chip, so code wider than the chip runs past both edges and is cut off.
    const QRectF textRect(bounds.left() + (bounds.width() - textWidth) / 2, bounds.top() + 1, textWidth, metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    painter.restore();
}

QSizeF AttachmentViewProvider::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const auto attachment = InlineCodeAttachment::of(format);
    return AttachmentView(attachment ? &*attachment : nullptr).intrinsicContentSize();
}

void AttachmentViewProvider::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                        const QTextFormat& format) {
    const auto attachment = InlineCodeAttachment::of(format);
    AttachmentView(attachment ? &*attachment : nullptr).draw(*painter, rect);
}

QString visibleTextToStored(const QString& fragmentText, const QTextFormat& format) {
    const auto attachment = InlineCodeAttachment::of(format);
    if (!attachment) return fragmentText;
    const QString code = AttachmentView(&*attachment).attributedText();
    QString stored;
    for (const QChar character : fragmentText) stored += character == QChar::ObjectReplacementCharacter ? code : QString(character);
    return stored;
}

}  // namespace nuvlo::editor
