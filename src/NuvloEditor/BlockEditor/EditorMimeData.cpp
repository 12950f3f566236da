#include "NuvloEditor/BlockEditor/EditorMimeData.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Identifier.h"
#include "NuvloEditor/BlockEditor/DocumentBlocks.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloEditor/LinkOpening.h"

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


// Builds the blocks of a selection paragraph by paragraph: each paragraph keeps its block's
// kind and values, each run its element (a mention's target, a link's address, a style), cut to
// what was selected.
class FormWriter {
public:
    explicit FormWriter(QHash<QString, QImage>& images) : images_(images) {}

    void startParagraph(DocumentBlocks::HeldBlock block) { block_ = std::move(block); }
    void text(const QString& text, DocumentBlocks::HeldElement element) {
        QString kept = text;
        // Other attachment characters (dividers) stand for nothing text can carry.
        kept.remove(QChar::ObjectReplacementCharacter);
        if (kept.isEmpty()) return;
        if (element != pendingElement_) flushText();
        pendingElement_ = std::move(element);
        pendingText_ += kept;
    }
    void chip(const QString& code, const DocumentBlocks::HeldElement& element) {
        flushText();
        // Code travels in its wire form, a nestable run over its text.
        if (element && element->as<NuvloElement::NestableElement>() && element->type() == ElementType::inlineCode) {
            elements_.push_back(renewed(DocumentBlocks::withText(*element, code)));
            return;
        }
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
        // A block of inline elements keeps its kind (heading, list item, checkbox...); any other
        // block's paragraph gives its text, if any, as a paragraph.
        NuvloBlock block = NuvloBlock::TextBlock{};
        if (block_ && block_->elements()) block = *block_;
        std::visit([&](auto& kind) { kind.id = nextID(); }, block.payload());
        block.setElements(std::move(elements_));
        blocks_.push_back(std::move(block));
        elements_.clear();
        block_.reset();
    }
    std::vector<NuvloBlock> finish() {
        endParagraph();
        return std::move(blocks_);
    }

private:
    std::string nextID() { return "clip-" + std::to_string(++counter_); }
    NuvloElement renewed(NuvloElement element) {
        std::visit([&](auto& kind) { kind.id = nextID(); }, element.payload());
        return element;
    }
    void flushText() {
        if (pendingText_.isEmpty()) return;
        if (pendingElement_ && pendingElement_->type() != ElementType::inlineCode)
            elements_.push_back(renewed(DocumentBlocks::withText(*pendingElement_, pendingText_)));
        else
            elements_.push_back(NuvloElement::TextElement{nextID(), utf8(pendingText_.replace(QChar::LineSeparator, QLatin1Char('\n')))});
        pendingText_.clear();
        pendingElement_.reset();
    }

    QHash<QString, QImage>& images_;
    std::vector<NuvloBlock> blocks_;
    DocumentBlocks::HeldBlock block_;
    std::vector<NuvloElement> elements_;
    QString pendingText_;
    DocumentBlocks::HeldElement pendingElement_;
    int counter_ = 0;
};

// The address of a link or URL element, if it is one.
const std::string* addressOf(const NuvloElement& element) {
    if (const auto* link = element.as<NuvloElement::LinkElement>()) return &link->value;
    if (const auto* url = element.as<NuvloElement::URLElement>()) return &url->value;
    return nullptr;
}

}  // namespace

EditorMimeData* EditorMimeData::fromSelection(const QTextCursor& cursor) {
    auto* data = new EditorMimeData();
    const QTextDocument* document = cursor.document();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    FormWriter writer(data->images_);
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        // The paragraph break before this paragraph lies inside the selection.
        if (block.position() > start) writer.endParagraph();
        writer.startParagraph(DocumentBlocks::blockOf(block.blockFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to) continue;
            const QString text = fragment.text().mid(from - fragment.position(), to - from);
            const QTextCharFormat format = fragment.charFormat();
            const auto chip = InlineCodeAttachment::of(format);
            const auto picture = NuvloGalleryAttachment::of(format);
            const auto element = DocumentBlocks::elementOf(format);
            if (!chip && !picture) {
                writer.text(text, element);
                continue;
            }
            // Equal attachments side by side share one fragment: one element per character.
            for (const QChar character : text) {
                if (character != QChar::ObjectReplacementCharacter) writer.text(QString(character), nullptr);
                else if (chip) writer.chip(AttachmentView(&*chip).attributedText(), element);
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
            paragraph += fromUtf8(element.text());
        }
        paragraphs.push_back(paragraph.replace(QChar::LineSeparator, QLatin1Char('\n')));
    }
    return paragraphs.join(QLatin1Char('\n'));
}

QString EditorMimeData::htmlOf(const NuvloElement& element) {
    const QString text = fromUtf8(element.text()).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (element.type() == ElementType::inlineCode) return QStringLiteral("<code>%1</code>").arg(text);
    if (const auto* user = element.as<NuvloElement::UserElement>()) {
        return QStringLiteral("<span class=\"mention\" data-mention=\"%1\">%2</span>")
            .arg(fromUtf8(user->value.value_or(std::string())).toHtmlEscaped(), text);
    }
    // Only web addresses become links another program may open.
    if (const auto* address = addressOf(element); address && isOpenableAddress(*address))
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(fromUtf8(*address).toHtmlEscaped(), text);
    return text;
}

bool isOpenableAddress(std::string_view address) {
    // The same rule as a click on a link in a post: web addresses only.
    return openableLink(QString::fromUtf8(address.data(), qsizetype(address.size()))).has_value();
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
            } else {
                html += htmlOf(element);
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

namespace {

// The element with fresh ids, its own and its children's, so a paste never repeats the ids of
// what it was copied from.
void renewIDs(NuvloElement& element) {
    std::visit(
        [](auto& kind) {
            kind.id = core::makeUUIDString();
            if constexpr (requires { kind.elements; }) {
                if constexpr (std::is_same_v<decltype(kind.elements), std::vector<NuvloElement>>)
                    for (auto& child : kind.elements) renewIDs(child);
            }
        },
        element.payload());
}

NuvloBlock renewed(NuvloBlock block) {
    std::visit([](auto& kind) { kind.id = core::makeUUIDString(); }, block.payload());
    if (auto* elements = block.elements())
        for (auto& element : *elements) renewIDs(element);
    return block;
}

void keepOnlyOpenableLinks(std::vector<NuvloElement>& elements) {
    for (auto& element : elements) {
        if (const auto* address = addressOf(element); address && !isOpenableAddress(*address)) {
            element = NuvloElement::TextElement{element.id(), element.text()};
            continue;
        }
        std::visit(
            [](auto& kind) {
                if constexpr (requires { kind.elements; }) {
                    if constexpr (std::is_same_v<decltype(kind.elements), std::vector<NuvloElement>>)
                        keepOnlyOpenableLinks(kind.elements);
                }
            },
            element.payload());
    }
}

// `text` cut to at most `length` UTF-16 code units, never between the halves of a pair.
QString cutText(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

}  // namespace

void keepOnlyOpenableLinks(std::vector<NuvloBlock>& blocks) {
    for (auto& block : blocks)
        if (auto* elements = block.elements()) keepOnlyOpenableLinks(*elements);
}

qsizetype capEditorForm(std::vector<NuvloBlock>& blocks, qsizetype cap) {
    qsizetype taken = 0;
    for (std::size_t blockIndex = 0; blockIndex < blocks.size(); ++blockIndex) {
        if (blockIndex > 0) {
            // The paragraph break.
            if (taken + 1 > cap) {
                blocks.erase(blocks.begin() + std::ptrdiff_t(blockIndex), blocks.end());
                return taken;
            }
            ++taken;
        }
        auto* elements = blocks[blockIndex].elements();
        if (!elements) continue;
        for (std::size_t index = 0; index < elements->size(); ++index) {
            NuvloElement& element = (*elements)[index];
            const qsizetype length = element.as<NuvloElement::ImageElement>() ? 1 : DocumentBlocks::shownText(element).size();
            if (taken + length <= cap) {
                taken += length;
                continue;
            }
            // Cut inside text, a mention or a link (it keeps what it is); code and pictures
            // are taken whole or not at all.
            const bool cuttable = element.type() != ElementType::inlineCode && !element.as<NuvloElement::ImageElement>();
            std::size_t kept = index;
            if (cuttable && cap > taken) {
                const QString shown = cutText(DocumentBlocks::shownText(element), cap - taken);
                if (!shown.isEmpty()) {
                    element = DocumentBlocks::withText(element, shown);
                    taken += shown.size();
                    ++kept;
                }
            }
            elements->erase(elements->begin() + std::ptrdiff_t(kept), elements->end());
            blocks.erase(blocks.begin() + std::ptrdiff_t(blockIndex) + 1, blocks.end());
            return taken;
        }
    }
    return -1;
}

void insertEditorForm(QTextCursor& cursor, const std::vector<NuvloBlock>& blocks,
                      const std::function<std::optional<QImage>(const QString&)>& pictureOf,
                      QAbstractTextDocumentLayout* layout) {
    if (!blocks.empty()) DocumentBlocks::takeDirectionsFromText(*cursor.document());
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextCharFormat plain = DocumentBlocks::plainFormat(cursor.charFormat());
    const int bodySize = cursor.document()->defaultFont().pixelSize();
    bool first = true;
    for (const auto& copied : blocks) {
        // Later paragraphs are blocks of their kind (heading, list item...); the first one's
        // content joins the paragraph at the cursor.
        auto block = std::make_shared<const NuvloBlock>(renewed(copied));
        QTextCharFormat base = plain;
        if (!first) {
            const QTextCharFormat lineFeed = DocumentBlocks::lineFeedFormat(*block, bodySize > 0 ? bodySize : 16);
            cursor.insertBlock(DocumentBlocks::paragraphFormat(block), lineFeed);
            base = lineFeed;
        }
        first = false;
        const auto* elements = block->elements();
        if (!elements) continue;
        for (std::size_t index = 0; index < elements->size(); ++index) {
            const NuvloElement& element = (*elements)[index];
            if (element.as<NuvloElement::ImageElement>()) {
                // Pictures are known by the ids they were copied with.
                const auto picture = pictureOf(fromUtf8((*copied.elements())[index].id()));
                if (!picture || picture->isNull()) continue;
                auto attachment = std::make_shared<NuvloGalleryAttachment>(*picture);
                attachment->textLayoutManager = layout;
                cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                  NuvloGalleryAttachment::charFormat(std::move(attachment), DocumentBlocks::plainFormat(base)));
                continue;
            }
            DocumentBlocks::insertElement(cursor, std::make_shared<const NuvloElement>(element), base);
        }
    }
    cursor.endEditBlock();
}

}  // namespace nuvlo::editor
