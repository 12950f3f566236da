#include "NuvloEditor/BlockEditor/EditorMimeData.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"

namespace nuvlo::editor {

namespace {

using core::NuvloBlock;
using core::NuvloElement;
using ElementType = NuvloElement::ElementType;

const QString kHtmlType = QStringLiteral("text/html");
const QString kPlainType = QStringLiteral("text/plain");
constexpr QLatin1StringView kPngAddress("data:image/png;base64,");
constexpr QLatin1StringView kJpegAddress("data:image/jpeg;base64,");

std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The code a chip element holds: the text of its children.
const NuvloElement::NestableElement* chipOf(const NuvloElement& element) {
    const auto* nestable = element.as<NuvloElement::NestableElement>();
    return nestable && nestable->type == ElementType::inlineCode ? nestable : nullptr;
}

// Builds the blocks of a selection paragraph by paragraph.
class FormWriter {
public:
    explicit FormWriter(QHash<QString, QImage>& images) : images_(images) {}

    void text(const QString& text) {
        QString kept = text;
        // Other attachment characters (dividers) stand for nothing text can carry.
        kept.remove(QChar::ObjectReplacementCharacter);
        pendingText_ += kept;
    }
    void chip(const QString& code) {
        flushText();
        elements_.push_back(NuvloElement::NestableElement{
            .id = nextID(), .type = ElementType::inlineCode, .elements = {NuvloElement::TextElement{nextID(), utf8(code)}}});
    }
    void picture(const QImage& image) {
        flushText();
        const std::string id = nextID();
        images_.insert(fromUtf8(id), image);
        NuvloElement::ImageData data{.id = id, .url = {}, .name = "picture.png"};
        data.naturalWidth = image.width();
        data.naturalHeight = image.height();
        elements_.push_back(NuvloElement::ImageElement{.id = id, .text = {}, .value = std::move(data)});
    }
    void endParagraph() {
        flushText();
        blocks_.push_back(NuvloBlock::TextBlock{.id = nextID(), .elements = std::move(elements_)});
        elements_.clear();
    }
    std::vector<NuvloBlock> finish() {
        endParagraph();
        return std::move(blocks_);
    }

private:
    std::string nextID() { return "clip-" + std::to_string(++counter_); }
    void flushText() {
        if (pendingText_.isEmpty()) return;
        elements_.push_back(NuvloElement::TextElement{nextID(), utf8(pendingText_)});
        pendingText_.clear();
    }

    QHash<QString, QImage>& images_;
    std::vector<NuvloBlock> blocks_;
    std::vector<NuvloElement> elements_;
    QString pendingText_;
    int counter_ = 0;
};

}  // namespace

EditorMimeData* EditorMimeData::fromSelection(const QTextCursor& cursor) {
    auto* data = new EditorMimeData();
    const QTextDocument* document = cursor.document();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    FormWriter writer(data->images_);
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        // The paragraph break before this paragraph lies inside the selection.
        if (block.position() > start) writer.endParagraph();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to) continue;
            const QString text = fragment.text().mid(from - fragment.position(), to - from);
            const QTextCharFormat format = fragment.charFormat();
            const auto chip = InlineCodeAttachment::of(format);
            const auto picture = NuvloGalleryAttachment::of(format);
            if (!chip && !picture) {
                writer.text(text);
                continue;
            }
            // Equal attachments side by side share one fragment: one element per character.
            for (const QChar character : text) {
                if (character != QChar::ObjectReplacementCharacter) writer.text(QString(character));
                else if (chip) writer.chip(AttachmentView(&*chip).attributedText());
                else writer.picture(picture->image());
            }
        }
    }
    data->blocks_ = writer.finish();
    return data;
}

QString EditorMimeData::plainText() const {
    QStringList paragraphs;
    for (const auto& block : blocks_) {
        QString paragraph;
        for (const auto& element : *block.elements()) {
            if (element.as<NuvloElement::ImageElement>()) continue;
            if (const auto* chip = chipOf(element)) paragraph += fromUtf8(chip->text());
            else paragraph += fromUtf8(element.text());
        }
        paragraphs.push_back(paragraph.replace(QChar::LineSeparator, QLatin1Char('\n')));
    }
    return paragraphs.join(QLatin1Char('\n'));
}

QString EditorMimeData::html() const {
    QString html = QStringLiteral("<meta charset=\"utf-8\">");
    for (const auto& block : blocks_) {
        html += QStringLiteral("<p>");
        for (const auto& element : *block.elements()) {
            if (const auto* image = element.as<NuvloElement::ImageElement>()) {
                const QString id = fromUtf8(image->id);
                const QImage& picture = images_.value(id);
                html += QStringLiteral("<img src=\"%1%2\" width=\"%3\" height=\"%4\">")
                            .arg(kPngAddress, QString::fromLatin1(pngOf(id).toBase64()))
                            .arg(picture.width())
                            .arg(picture.height());
            } else if (const auto* chip = chipOf(element)) {
                html += QStringLiteral("<code>%1</code>").arg(fromUtf8(chip->text()).toHtmlEscaped());
            } else {
                html += fromUtf8(element.text()).toHtmlEscaped().replace(QChar::LineSeparator, QStringLiteral("<br>"));
            }
        }
        html += QStringLiteral("</p>");
    }
    return html;
}

QByteArray EditorMimeData::json() const {
    std::vector<NuvloBlock> blocks = blocks_;
    for (auto& block : blocks) {
        for (auto& element : *block.elements()) {
            auto* image = element.as<NuvloElement::ImageElement>();
            if (!image) continue;
            auto data = *image->value.air();
            data.url = utf8(kPngAddress + QString::fromLatin1(pngOf(fromUtf8(image->id)).toBase64()));
            image->value = std::move(data);
        }
    }
    return QByteArray::fromStdString(core::coding::encodeJSON(blocks));
}

const QByteArray& EditorMimeData::pngOf(const QString& imageID) const {
    auto found = encoded_.find(imageID);
    if (found != encoded_.end()) return *found;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    images_.value(imageID).save(&buffer, "PNG");
    return *encoded_.insert(imageID, png);
}

QStringList EditorMimeData::formats() const { return {QString::fromLatin1(kMimeType), kHtmlType, kPlainType}; }

bool EditorMimeData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QVariant EditorMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType == QLatin1String(kMimeType)) return json();
    if (mimeType == kHtmlType) return html();
    if (mimeType == kPlainType) return plainText();
    return {};
}

std::vector<NuvloBlock> decodeEditorForm(const QByteArray& json) {
    return core::coding::decodeJSON<std::vector<NuvloBlock>>(std::string_view(json.constData(), json.size()));
}

std::vector<EditorFormImage> encodedImagesOf(const std::vector<NuvloBlock>& blocks) {
    std::vector<EditorFormImage> images;
    for (const auto& block : blocks) {
        const auto* elements = block.elements();
        if (!elements) continue;
        for (const auto& element : *elements) {
            const auto* image = element.as<NuvloElement::ImageElement>();
            if (!image || !image->value.air()) continue;
            const QByteArray url = QByteArray::fromStdString(image->value.air()->url);
            QByteArray encoded;
            for (const auto prefix : {kPngAddress, kJpegAddress}) {
                if (!url.startsWith(QByteArrayView(prefix.data(), prefix.size()))) continue;
                auto decoded = QByteArray::fromBase64Encoding(url.mid(prefix.size()), QByteArray::AbortOnBase64DecodingErrors);
                if (decoded) encoded = *decoded;
            }
            images.push_back({fromUtf8(image->id), encoded});
        }
    }
    return images;
}

void insertEditorForm(QTextCursor& cursor, const std::vector<NuvloBlock>& blocks,
                      const std::function<std::optional<QImage>(const QString&)>& pictureOf,
                      QAbstractTextDocumentLayout* layout) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextCharFormat plain = cursor.charFormat();
    plain.setObjectType(QTextFormat::NoObject);
    plain.clearProperty(kAttachmentContentsProperty);
    plain.clearProperty(kGalleryAttachmentProperty);
    const auto insertPlain = [&](const std::string& text) {
        // An object character from outside would stand for an attachment it never had.
        cursor.insertText(fromUtf8(text).remove(QChar::ObjectReplacementCharacter), plain);
    };
    bool first = true;
    for (const auto& block : blocks) {
        if (!first) cursor.insertBlock();
        first = false;
        const auto* elements = block.elements();
        if (!elements) continue;
        for (const auto& element : *elements) {
            if (const auto* chip = chipOf(element)) {
                QTextCharFormat format = plain;
                format.setProperty(kElementTypeProperty, QStringLiteral("inline_code"));
                cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                  InlineCodeAttachment::fromCode(fromUtf8(chip->text())).charFormat(format));
            } else if (const auto* image = element.as<NuvloElement::ImageElement>()) {
                const auto picture = pictureOf(fromUtf8(image->id));
                if (!picture || picture->isNull()) continue;
                auto attachment = std::make_shared<NuvloGalleryAttachment>(*picture);
                attachment->textLayoutManager = layout;
                cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                  NuvloGalleryAttachment::charFormat(std::move(attachment), plain));
            } else {
                insertPlain(element.text());
            }
        }
    }
    cursor.endEditBlock();
}

}  // namespace nuvlo::editor
