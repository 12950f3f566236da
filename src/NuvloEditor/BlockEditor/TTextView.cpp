#include "NuvloEditor/BlockEditor/TTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QTextDocumentFragment>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Images/ImageDecoding.h"
#include "OrvaneUI/Images/ImageLoadError.h"

namespace nuvlo::editor {

TTextView::TTextView(QWidget* parent) : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, [this] { setExtraSelections(hiddenTextSelections(*document())); });
}

void TTextView::setTextContainerInset(QSizeF inset) {
    inset_ = inset;
    setViewportMargins(qRound(inset.width()), qRound(inset.height()), qRound(inset.width()), qRound(inset.height()));
}

QString TTextView::toolTipAt(QPoint viewportPoint) const {
    const int position = document()->documentLayout()->hitTest(
        viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (position < 0) return {};
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    if (cursor.charFormat().toolTip().isEmpty()) return {};
    return QStringLiteral("Tooltip");
}

bool TTextView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(viewport()->mapFrom(this, help->pos()));
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QTextEdit::event(event);
}

void TTextView::focusInEvent(QFocusEvent* event) {
    if (didFocused) didFocused();
    QTextEdit::focusInEvent(event);
}

void TTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    emit editingEnded();
}

void TTextView::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        paintFragmentBackgrounds(painter, *document(), offset, event->rect());
    }
    QTextEdit::paintEvent(event);
}

void TTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) emit widthChanged();
}

bool TTextView::canInsertFromMimeData(const QMimeData* source) const { return source->hasImage() || source->hasText(); }

void TTextView::insertFromMimeData(const QMimeData* source) {
    // Outside content enters as plain text or as images, never as markup.
    if (const auto encoded = encodedImageIn(*source)) {
        insertEncodedImage(*encoded);
        return;
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull()) return;
        if (static_cast<std::int64_t>(image.width()) * image.height() > orvane::ui::ImageLimits().maxPixels) {
            runtime::logError(*runtime::logger("NuvloEditor"),
                              orvane::ui::ImageLoadError(orvane::ui::ImageLoadError::Kind::tooManyPixels,
                                                         "pasted image of " + std::to_string(image.width()) + " x " +
                                                             std::to_string(image.height()) + " pixels"),
                              "pasted image refused");
            return;
        }
        if (onImagesInserted) onImagesInserted({image});
        return;
    }
    if (!source->hasText()) return;
    // An object character from outside would stand for an attachment it never had.
    QString text = source->text();
    text.remove(QChar::ObjectReplacementCharacter);
    QTextCharFormat format = textCursor().charFormat();
    format.setObjectType(QTextFormat::NoObject);
    format.clearProperty(kAttachmentContentsProperty);
    format.clearProperty(kGalleryAttachmentProperty);
    textCursor().insertText(text, format);
}

std::optional<QByteArray> TTextView::encodedImageIn(const QMimeData& source) {
    for (const QString& format : source.formats()) {
        if (format.startsWith(QLatin1String("image/"))) return source.data(format);
    }
    return std::nullopt;
}

void TTextView::insertEncodedImage(QByteArray bytes) {
    // Decoded off the main thread within the kit's byte and pixel limits; the view may be gone
    // by the time the picture is ready.
    [](QPointer<TTextView> view, QByteArray encoded) -> QCoro::Task<void> {
        try {
            QCoro::Task<QImage> decoding = orvane::ui::decodeImageInBackground(std::move(encoded));
            QImage image = co_await std::move(decoding);
            if (view && view->onImagesInserted) view->onImagesInserted({image});
        } catch (const orvane::ui::ImageLoadError& error) {
            runtime::logError(*runtime::logger("NuvloEditor"), error, "pasted image refused");
        }
    }(QPointer<TTextView>(this), std::move(bytes));
}

QMimeData* TTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData();
    data->setText(textCursor().selection().toPlainText());
    return data;
}

}  // namespace nuvlo::editor
