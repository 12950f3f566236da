#include "NuvloEditor/BlockEditor/TTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloEditor/BlockEditor/DocumentBlocks.h"
#include "NuvloEditor/BlockEditor/EditorMimeData.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/HiddenTextKeeper.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Images/ImageDecoding.h"
#include "OrvaneUI/Images/ImageLoadError.h"

namespace nuvlo::editor {

TTextView::TTextView(QWidget* parent) : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    hiddenText_ = new HiddenTextKeeper(*this);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TTextView::keepChipsWhole);
    connect(this, &QTextEdit::textChanged, this, &TTextView::followTextDirection);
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
    hiddenText_->follow();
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

bool TTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QLatin1String(EditorMimeData::kMimeType)) || source->hasImage() || source->hasText() ||
           !localFilesIn(*source).isEmpty();
}

void TTextView::insertFromMimeData(const QMimeData* source) {
    // Whatever comes in, it comes into paragraphs that take their direction from their text;
    // if nothing does, the empty editor's caret goes back to the leading side.
    DocumentBlocks::takeDirectionsFromText(*document());
    insertMimeData(*source);
    followTextDirection();
}

void TTextView::insertMimeData(const QMimeData& data) {
    const QMimeData* source = &data;
    // The editor's own form first: it keeps chips and pictures. A copy from this program is at
    // hand as it was made; one from another program's instance is read like any outside input.
    if (const auto* own = qobject_cast<const EditorMimeData*>(source)) {
        std::vector<core::NuvloBlock> blocks = own->blocks();
        capPastedForm(blocks);
        QTextCursor cursor = textCursor();
        insertEditorForm(
            cursor, blocks, [own](const QString& id) { return std::optional(own->images().value(id)); },
            document()->documentLayout());
        setTextCursor(cursor);
        return;
    }
    if (source->hasFormat(QLatin1String(EditorMimeData::kMimeType)) && insertForeignEditorForm(*source)) return;
    // Outside content enters as plain text or as images, never as markup.
    if (const QStringList files = localFilesIn(*source); !files.isEmpty()) {
        insertImageFiles(files);
        return;
    }
    if (const auto encoded = encodedImageIn(*source)) {
        insertEncodedImages({*encoded});
        return;
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull()) return;
        if (static_cast<std::int64_t>(image.width()) * image.height() > orvane::ui::ImageLimits().maxPixels) {
            refuseImage(orvane::ui::ImageLoadError(orvane::ui::ImageLoadError::Kind::tooManyPixels,
                                                   "pasted image of " + std::to_string(image.width()) + " x " +
                                                       std::to_string(image.height()) + " pixels"));
            return;
        }
        QTextCursor cursor = textCursor();
        if (onImagesInserted) onImagesInserted({image}, cursor);
        setTextCursor(cursor);
        return;
    }
    if (!source->hasText()) return;
    insertPlainText(source->text());
}

void TTextView::capPastedForm(std::vector<core::NuvloBlock>& blocks) {
    const qsizetype kept = capEditorForm(blocks, kMaxPastedCharacters);
    if (kept >= 0) emit noticeRaised(tr("Only the first %Ln characters of the pasted text were taken.", nullptr, int(kept)));
}

void TTextView::keepChipsWhole() {
    // Text typed at either edge of a mention or a link is not part of it: the caret there types
    // plain text. Inside one, typing edits its text.
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) return;
    const QTextBlock block = cursor.block();
    const int inBlock = cursor.positionInBlock();
    const auto elementAt = [&](int offset) -> DocumentBlocks::HeldElement {
        if (offset < 0 || offset >= block.length() - 1) return nullptr;
        QTextCursor probe(block);
        probe.setPosition(block.position() + offset + 1);
        return DocumentBlocks::elementOf(probe.charFormat());
    };
    const auto isChip = [](const DocumentBlocks::HeldElement& element) {
        return element && (element->as<core::NuvloElement::UserElement>() || element->as<core::NuvloElement::LinkElement>() ||
                           element->as<core::NuvloElement::URLElement>());
    };
    const auto before = elementAt(inBlock - 1), after = elementAt(inBlock);
    const QTextCharFormat format = cursor.charFormat();
    const auto typed = DocumentBlocks::elementOf(format);
    if (!isChip(typed) || (before == typed && after == typed)) return;
    setCurrentCharFormat(DocumentBlocks::plainFormat(format));
}

void TTextView::followTextDirection() {
    // An empty paragraph has no text to take its direction from: the caret of an empty editor
    // sits on the leading side of the view, where its placeholder is. With text, every
    // paragraph takes the direction of its first strong character (loads and pastes switch
    // before their content goes in; here typing and undo do, which lay out little).
    if (!document()->isEmpty()) {
        DocumentBlocks::takeDirectionsFromText(*document());
        return;
    }
    QTextOption option = document()->defaultTextOption();
    if (option.textDirection() == layoutDirection()) return;
    option.setTextDirection(layoutDirection());
    document()->setDefaultTextOption(option);
}

void TTextView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) followTextDirection();
}

void TTextView::showEvent(QShowEvent* event) {
    followTextDirection();
    QTextEdit::showEvent(event);
}

void TTextView::insertPlainText(QString text) {
    if (text.size() > kMaxPastedCharacters) {
        // Cut at a character, never between the halves of a surrogate pair.
        qsizetype cut = kMaxPastedCharacters;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
        emit noticeRaised(tr("Only the first %Ln characters of the pasted text were taken.", nullptr, int(cut)));
    }
    // An object character from outside would stand for an attachment it never had.
    text.remove(QChar::ObjectReplacementCharacter);
    text = withLongRunsBroken(std::move(text));
    textCursor().insertText(text, DocumentBlocks::plainFormat(textCursor().charFormat()));
}

QString TTextView::withLongRunsBroken(QString text) {
    // Qt lays out a line with no place to wrap by looking ahead to the end of its paragraph for
    // every line it makes: quadratic in the run's length, seconds on the main thread for a few
    // hundred kilobytes. A line break every so many characters bounds the look-ahead and keeps
    // the paragraph one paragraph.
    qsizetype run = 0;
    qsizetype longest = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    if (longest <= kLongestUnbrokenRun) return text;
    QString broken;
    broken.reserve(text.size() + text.size() / kLongestUnbrokenRun + 1);
    run = 0;
    for (const QChar character : text) {
        broken += character;
        run = character.isSpace() ? 0 : run + 1;
        // Never between the halves of a surrogate pair.
        if (run >= kLongestUnbrokenRun && !character.isHighSurrogate()) {
            broken += QChar::LineSeparator;
            run = 0;
        }
    }
    return broken;
}

bool TTextView::insertForeignEditorForm(const QMimeData& source) {
    const QByteArray json = source.data(QLatin1String(EditorMimeData::kMimeType));
    if (json.size() > kMaxEditorFormBytes) {
        emit noticeRaised(tr("The pasted content is too large to take."));
        return true;
    }
    std::vector<core::NuvloBlock> blocks;
    try {
        blocks = decodeEditorForm(json);
    } catch (const core::coding::DecodingError& error) {
        // Taken as the plain text beside it.
        runtime::logError(*runtime::logger("NuvloEditor"), error, "pasted editor content unreadable");
        return false;
    }
    // Content from outside: only web addresses stay links, and its text is held to the
    // rules of pasted text: long stretches broken, cut at the cap (what fits keeps its chips).
    keepOnlyOpenableLinks(blocks);
    // A copy holds blocks of text (paragraphs, headings, list and checklist items, code) only:
    // anything else from outside (an embed, a file, a container) is not taken into the post.
    std::erase_if(blocks, [](const core::NuvloBlock& block) { return block.elements() == nullptr; });
    for (auto& block : blocks) {
        auto* elements = block.elements();
        if (!elements) continue;
        for (auto& element : *elements) {
            auto* text = element.as<core::NuvloElement::TextElement>();
            if (!text) continue;
            text->text = withLongRunsBroken(QString::fromStdString(text->text)).toStdString();
        }
    }
    capPastedForm(blocks);
    std::vector<EditorFormImage> images = encodedImagesOf(blocks);
    if (images.empty()) {
        QTextCursor cursor = textCursor();
        insertEditorForm(cursor, blocks, [](const QString&) { return std::nullopt; }, document()->documentLayout());
        setTextCursor(cursor);
        return true;
    }
    // The pictures are decoded off the main thread; the content goes in once they are, where the
    // caret was (the cursor moves with edits made meanwhile).
    [](QPointer<TTextView> view, QTextCursor at, std::vector<core::NuvloBlock> blocks,
       std::vector<EditorFormImage> images) -> QCoro::Task<void> {
        QHash<QString, QImage> decoded;
        std::int64_t pixels = 0;
        for (auto& image : images) {
            try {
                QCoro::Task<QImage> decoding = orvane::ui::decodeImageInBackground(std::move(image.encoded));
                QImage picture = co_await std::move(decoding);
                pixels += std::int64_t(picture.width()) * picture.height();
                if (pixels > orvane::ui::ImageLimits().maxPixels)
                    throw orvane::ui::ImageLoadError(orvane::ui::ImageLoadError::Kind::tooManyPixels,
                                                     "pasted pictures together have too many pixels");
                decoded.insert(image.id, std::move(picture));
            } catch (const orvane::ui::ImageLoadError& error) {
                if (view) view->refuseImage(error);
            }
        }
        if (!view || at.isNull()) co_return;
        insertEditorForm(
            at, blocks, [&decoded](const QString& id) -> std::optional<QImage> { return decoded.value(id); },
            view->document()->documentLayout());
    }(QPointer<TTextView>(this), textCursor(), std::move(blocks), std::move(images));
    return true;
}

QStringList TTextView::localFilesIn(const QMimeData& source) {
    QStringList files;
    if (!source.hasUrls()) return files;
    for (const QUrl& url : source.urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile());
    return files;
}

std::optional<QByteArray> TTextView::encodedImageIn(const QMimeData& source) {
    for (const QString& format : source.formats()) {
        if (format.startsWith(QLatin1String("image/"))) return source.data(format);
    }
    return std::nullopt;
}

void TTextView::refuseImage(const orvane::ui::ImageLoadError& error) {
    runtime::logError(*runtime::logger("NuvloEditor"), error, "pasted image refused");
    emit noticeRaised(error.kind() == orvane::ui::ImageLoadError::Kind::tooManyPixels
                          ? tr("The picture is too large to insert.")
                          : tr("The picture could not be inserted."));
}

QCoro::Task<QImage> TTextView::decodePicture(PictureSource source) {
    if (source.file.isEmpty()) {
        QCoro::Task<QImage> decoding = orvane::ui::decodeImageInBackground(std::move(source.encoded));
        co_return co_await std::move(decoding);
    }
    struct Outcome {
        QImage image;
        std::optional<orvane::ui::ImageLoadError> error;
    };
    QFuture<Outcome> reading = QtConcurrent::run([file = source.file] {
        try {
            return Outcome{orvane::ui::decodeImage(orvane::ui::readImageFile(file)), std::nullopt};
        } catch (const orvane::ui::ImageLoadError& error) {
            return Outcome{QImage(), error};
        }
    });
    Outcome outcome = co_await reading;
    if (outcome.error) throw *outcome.error;
    co_return std::move(outcome.image);
}

void TTextView::insertImageFiles(const QStringList& files) {
    std::vector<PictureSource> sources;
    for (const QString& file : files.mid(0, kMaxInsertedImages)) sources.push_back({file, {}});
    insertPictures(std::move(sources));
}

void TTextView::insertEncodedImages(std::vector<QByteArray> encoded) {
    std::vector<PictureSource> sources;
    for (auto& bytes : encoded) sources.push_back({{}, std::move(bytes)});
    insertPictures(std::move(sources));
}

void TTextView::insertPictures(std::vector<PictureSource> sources) {
    // Decoded off the main thread within the kit's byte and pixel limits; the view may be gone
    // by the time the pictures are ready. They go where the caret (or the drop) was.
    [](QPointer<TTextView> view, QTextCursor at, std::vector<PictureSource> sources) -> QCoro::Task<void> {
        QList<QImage> images;
        std::int64_t pixels = 0;
        for (auto& source : sources) {
            try {
                QCoro::Task<QImage> decoding = decodePicture(std::move(source));
                QImage image = co_await std::move(decoding);
                pixels += std::int64_t(image.width()) * image.height();
                if (pixels > orvane::ui::ImageLimits().maxPixels)
                    throw orvane::ui::ImageLoadError(orvane::ui::ImageLoadError::Kind::tooManyPixels,
                                                     "inserted pictures together have too many pixels");
                images.push_back(std::move(image));
            } catch (const orvane::ui::ImageLoadError& error) {
                if (view) view->refuseImage(error);
            }
        }
        if (!view || at.isNull() || images.isEmpty() || !view->onImagesInserted) co_return;
        view->onImagesInserted(images, at);
    }(QPointer<TTextView>(this), textCursor(), std::move(sources));
}

QMimeData* TTextView::createMimeDataFromSelection() const { return EditorMimeData::fromSelection(textCursor()); }

}  // namespace nuvlo::editor
