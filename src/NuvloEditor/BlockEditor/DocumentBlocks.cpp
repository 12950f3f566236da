#include "NuvloEditor/BlockEditor/DocumentBlocks.h"

#include <QApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <unordered_set>

#include "NuvloCore/Identifier.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

namespace {

using core::NuvloBlock;
using core::NuvloElement;
using ElementType = NuvloElement::ElementType;
using HeldBlock = DocumentBlocks::HeldBlock;
using HeldElement = DocumentBlocks::HeldElement;

QString code(std::string_view raw) { return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())); }

// Text as the element stores it: the editor's line separators are its line feeds.
std::string storedText(QString text) {
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

bool isChip(const NuvloElement& element) { return element.type() == ElementType::inlineCode; }

template <class Payload>
void renew(Payload& payload) {
    std::visit([](auto& kind) { kind.id = core::makeUUIDString(); }, payload);
}

NuvloElement textElement(std::string text) { return NuvloElement::TextElement{core::makeUUIDString(), std::move(text)}; }

NuvloElement edited(const NuvloElement& held, const std::string& text);

// Children of a styled run that now shows `text`: a single child takes it, several give way to
// one plain text.
void setChildrenText(std::vector<NuvloElement>& children, const std::string& text) {
    if (children.size() == 1) children.front() = edited(children.front(), text);
    else children = {textElement(text)};
}

// The element `held` with the text it now shows: as written while the text is unchanged; else
// the same element (style, mention target, link address) over the new text.
NuvloElement edited(const NuvloElement& held, const std::string& text) {
    if (held.text() == text) return held;
    NuvloElement result = held;
    if (auto* nestable = result.as<NuvloElement::NestableElement>()) {
        setChildrenText(nestable->elements, text);
    } else if (auto* colored = result.as<NuvloElement::ColoredElement>()) {
        setChildrenText(colored->elements, text);
    } else if (auto* background = result.as<NuvloElement::BackgroundColoredElement>()) {
        setChildrenText(background->elements, text);
    } else {
        std::visit(
            [&](auto& kind) {
                if constexpr (requires { kind.text = text; }) kind.text = text;
            },
            result.payload());
    }
    return result;
}

}  // namespace

NuvloElement DocumentBlocks::withText(const NuvloElement& element, const QString& shown) {
    return edited(element, storedText(shown));
}

namespace {

// One stretch of a paragraph: inline elements, or pictures standing on their own lines.
struct Segment {
    bool pictures = false;
    std::vector<NuvloElement> elements;
    std::vector<NuvloElement::ImageElement> images;
};

// Builds the blocks of the document paragraph by paragraph.
class BlockReader {
public:
    std::vector<NuvloBlock> finish() { return std::move(blocks_); }

    void paragraph(const QTextBlock& paragraph) {
        segments_.clear();
        for (auto it = paragraph.begin(); !it.atEnd(); ++it) fragment(it.fragment());
        flushRun();
        const HeldBlock held = DocumentBlocks::blockOf(paragraph.blockFormat());
        if (segments_.empty()) {
            // An untyped paragraph with nothing in it is what an empty document is made of.
            if (!held && paragraph.document()->blockCount() == 1) return;
            paragraphBlock(held, {});
            return;
        }
        const bool hasPictures = std::any_of(segments_.begin(), segments_.end(), [](const Segment& s) { return s.pictures; });
        for (std::size_t index = 0; index < segments_.size(); ++index) {
            Segment& segment = segments_[index];
            if (segment.pictures) {
                blocks_.push_back(NuvloBlock::GalleryBlock{.id = newBlockID(), .elements = std::move(segment.images)});
                continue;
            }
            // Pictures stand on lines of their own: the line breaks that put them there are no
            // part of the text.
            if (index > 0) trimFront(segment.elements);
            if (index + 1 < segments_.size()) trimBack(segment.elements);
            if (index == 0 && !(hasPictures && segment.elements.empty())) paragraphBlock(held, std::move(segment.elements));
            else if (index > 0 && !segment.elements.empty()) paragraphBlock(nullptr, std::move(segment.elements));
        }
    }

private:
    void fragment(const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        const QString text = fragment.text();
        if (const auto picture = NuvloGalleryAttachment::of(format)) {
            flushRun();
            if (segments_.empty() || !segments_.back().pictures) segments_.push_back({.pictures = true});
            for (qsizetype index = 0; index < text.size(); ++index) {
                const QImage& image = picture->image();
                segments_.back().images.push_back(NuvloElement::ImageElement{
                    .id = core::makeUUIDString(),
                    .value = NuvloElement::LocalImageData{.filename = "picture.png",
                                                          .image = picture->pixels(),
                                                          .naturalWidth = double(image.width()),
                                                          .naturalHeight = double(image.height())}});
            }
            return;
        }
        const HeldElement element = DocumentBlocks::elementOf(format);
        if (const auto chip = InlineCodeAttachment::of(format)) {
            const std::string code = AttachmentView(&*chip).attributedText().toStdString();
            for (const QChar character : text) {
                if (character != QChar::ObjectReplacementCharacter) {
                    run(nullptr, QString(character));
                    continue;
                }
                flushRun();
                if (element && isChip(*element)) {
                    add(edited(*element, code));
                } else {
                    add(NuvloElement::NestableElement{
                        .id = core::makeUUIDString(), .type = ElementType::inlineCode, .elements = {textElement(code)}});
                }
            }
            return;
        }
        QString kept = text;
        // Other attachment characters (dividers) stand for nothing an element can hold.
        kept.remove(QChar::ObjectReplacementCharacter);
        run(element && !isChip(*element) ? element : nullptr, kept);
    }

    void run(const HeldElement& element, const QString& text) {
        if (text.isEmpty()) return;
        if (element != pendingHeld_) flushRun();
        pendingHeld_ = element;
        pendingText_ += text;
    }

    void flushRun() {
        if (pendingText_.isEmpty()) return;
        const std::string text = storedText(pendingText_);
        add(pendingHeld_ ? edited(*pendingHeld_, text) : textElement(text));
        pendingText_.clear();
        pendingHeld_.reset();
    }

    void add(NuvloElement element) {
        // An element split by an edit, or pasted twice, is two elements from then on.
        if (!usedElementIDs_.insert(element.id()).second) {
            renew(element.payload());
            usedElementIDs_.insert(element.id());
        }
        if (segments_.empty() || segments_.back().pictures) segments_.push_back({});
        segments_.back().elements.push_back(std::move(element));
    }

    static void trimFront(std::vector<NuvloElement>& elements) {
        if (elements.empty()) return;
        auto* text = elements.front().as<NuvloElement::TextElement>();
        if (text && text->text.starts_with('\n')) text->text.erase(0, 1);
        if (text && text->text.empty()) elements.erase(elements.begin());
    }
    static void trimBack(std::vector<NuvloElement>& elements) {
        if (elements.empty()) return;
        auto* text = elements.back().as<NuvloElement::TextElement>();
        if (text && text->text.ends_with('\n')) text->text.pop_back();
        if (text && text->text.empty()) elements.pop_back();
    }

    std::string newBlockID() {
        std::string id = core::makeUUIDString();
        usedBlockIDs_.insert(id);
        return id;
    }

    // The block of a paragraph written for `held` (none: typed or pasted) that now holds
    // `elements`.
    void paragraphBlock(const HeldBlock& held, std::vector<NuvloElement> elements) {
        const bool repeated = held && !usedBlockIDs_.insert(held->id()).second;
        if (held && !held->elements()) {
            // A block without inline elements (divider, gallery, quote...) keeps its paragraph as
            // it was written; text typed into that paragraph, or a paragraph split off it,
            // becomes a paragraph of its own.
            if (!repeated) blocks_.push_back(*held);
            if (!repeated && elements.empty()) return;
        }
        if (!held || !held->elements()) {
            NuvloBlock block = NuvloBlock::TextBlock{.id = newBlockID()};
            block.setElements(elements.empty() ? core::makeTextElements({}) : std::move(elements));
            blocks_.push_back(std::move(block));
            return;
        }
        NuvloBlock block = *held;
        if (repeated) {
            renew(block.payload());
            usedBlockIDs_.insert(block.id());
        }
        if (!showsAsWritten(*held->elements(), elements))
            block.setElements(elements.empty() ? core::makeTextElements({}) : std::move(elements));
        blocks_.push_back(std::move(block));
    }

    // Whether the paragraph still shows exactly the elements written (those that show nothing
    // aside): then it keeps them all, as written.
    static bool showsAsWritten(const std::vector<NuvloElement>& written, const std::vector<NuvloElement>& shown) {
        std::size_t index = 0;
        for (const auto& element : written) {
            if (!element.type() || DocumentBlocks::shownText(element).isEmpty()) continue;
            if (index >= shown.size() || !(shown[index] == element)) return false;
            ++index;
        }
        return index == shown.size();
    }

    std::vector<NuvloBlock> blocks_;
    std::vector<Segment> segments_;
    QString pendingText_;
    HeldElement pendingHeld_;
    std::unordered_set<std::string> usedElementIDs_;
    std::unordered_set<std::string> usedBlockIDs_;
};

}  // namespace

QString DocumentBlocks::shownText(const NuvloElement& element) {
    return QString::fromStdString(element.text()).replace(QLatin1Char('\n'), QChar::LineSeparator);
}

QTextBlockFormat DocumentBlocks::paragraphFormat(const HeldBlock& block) {
    QTextBlockFormat format;
    if (!block) return format;
    // A block of a kind this program does not know keeps its paragraph, untyped, so the
    // paragraphs after it stay with their own blocks; its content is kept all the same.
    if (const auto type = block->type()) format.setProperty(kBlockTypeProperty, code(core::block::rawValue(*type)));
    format.setProperty(kBlockProperty, QVariant::fromValue(block));
    // Told apart by id, so the document's format table finds a paragraph's format quickly.
    format.setProperty(kBlockIDProperty, QString::fromStdString(block->id()));
    return format;
}

QTextCharFormat DocumentBlocks::lineFeedFormat(const NuvloBlock& block, qreal baseFontSize) {
    const auto type = block.type();
    QTextCharFormat lineFeed;
    lineFeed.setFont(makeParagraphFont(paragraphFont(type ? code(core::block::rawValue(*type)) : QString(), baseFontSize)));
    lineFeed.setProperty(kElementTypeProperty, QStringLiteral("text"));
    return lineFeed;
}

DocumentBlocks::HeldBlock DocumentBlocks::blockOf(const QTextFormat& format) {
    const QVariant value = format.property(kBlockProperty);
    if (value.metaType() != QMetaType::fromType<HeldBlock>()) return nullptr;
    return value.value<HeldBlock>();
}

DocumentBlocks::HeldElement DocumentBlocks::elementOf(const QTextFormat& format) {
    const QVariant value = format.property(kElementProperty);
    if (value.metaType() != QMetaType::fromType<HeldElement>()) return nullptr;
    return value.value<HeldElement>();
}

QTextCharFormat DocumentBlocks::plainFormat(QTextCharFormat format) {
    format.setObjectType(QTextFormat::NoObject);
    for (const int property : {int(kAttachmentContentsProperty), int(kGalleryAttachmentProperty), int(kElementProperty),
                               int(kElementIDProperty)})
        format.clearProperty(property);
    format.setProperty(kElementTypeProperty, QStringLiteral("text"));
    format.clearForeground();
    format.setFontUnderline(false);
    return format;
}

void DocumentBlocks::insertElement(QTextCursor& cursor, const HeldElement& element, const QTextCharFormat& base) {
    const auto type = element->type();
    if (!type) return;  // unknown to this program: nothing to show it with (the block keeps it)
    const QString text = shownText(*element);
    if (text.isEmpty()) return;
    QTextCharFormat run = plainFormat(base);
    run.setProperty(kElementTypeProperty, code(core::element::rawValue(*type)));
    run.setProperty(kElementProperty, QVariant::fromValue(element));
    run.setProperty(kElementIDProperty, QString::fromStdString(element->id()));
    if (*type == ElementType::inlineCode) {
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          InlineCodeAttachment::fromCode(QString::fromStdString(element->text())).charFormat(run));
        return;
    }
    // A styled run shows its own style; the styles of its children are not looked at, as they
    // are flattened into its one run.
    if (*type == ElementType::bold) run.setFontWeight(QFont::Bold);
    else if (*type == ElementType::italic) run.setFontItalic(true);
    // Mentions and links stand out from the text around them.
    if (element->as<NuvloElement::UserElement>()) {
        run.setForeground(orvane::ui::accentColor());
    } else if (element->as<NuvloElement::LinkElement>() || element->as<NuvloElement::URLElement>()) {
        run.setForeground(QApplication::palette().color(QPalette::Link));
        run.setFontUnderline(true);
    }
    cursor.insertText(text, run);
}

void DocumentBlocks::takeDirectionsFromText(QTextDocument& document) {
    QTextOption option = document.defaultTextOption();
    if (option.textDirection() == Qt::LayoutDirectionAuto) return;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    document.setDefaultTextOption(option);
}

void DocumentBlocks::write(QTextDocument& document, const std::vector<NuvloBlock>& blocks, qreal baseFontSize) {
    document.clear();
    if (blocks.empty()) {
        document.clearUndoRedoStacks();
        return;
    }
    takeDirectionsFromText(document);
    QTextCursor cursor(&document);
    // One edit: the layout and every listener hear of the new text once, not once per run.
    cursor.beginEditBlock();
    bool first = true;
    for (const auto& block : blocks) {
        auto held = std::make_shared<const NuvloBlock>(block);
        const QTextBlockFormat paragraph = paragraphFormat(held);
        const QTextCharFormat lineFeed = lineFeedFormat(block, baseFontSize);
        // The line feed that ends the paragraph before opens this one.
        if (first) {
            cursor.setBlockFormat(paragraph);
            cursor.setBlockCharFormat(lineFeed);
        } else {
            cursor.insertBlock(paragraph, lineFeed);
        }
        first = false;
        const auto* elements = block.elements();
        if (!elements) continue;
        for (const auto& element : *elements) insertElement(cursor, std::make_shared<const NuvloElement>(element), lineFeed);
    }
    cursor.endEditBlock();
    document.clearUndoRedoStacks();
}

std::vector<NuvloBlock> DocumentBlocks::read(const QTextDocument& document) {
    BlockReader reader;
    for (QTextBlock paragraph = document.begin(); paragraph.isValid(); paragraph = paragraph.next())
        reader.paragraph(paragraph);
    return reader.finish();
}

}  // namespace nuvlo::editor
