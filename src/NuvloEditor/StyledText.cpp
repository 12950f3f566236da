#include "NuvloEditor/StyledText.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloUI/NuvloColor.h"
#include "NuvloUI/Qt/QtColor.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

using core::NuvloElement;
using ElementType = NuvloElement::ElementType;

QTextCharFormat StyledText::formatAt(int position) const {
    for (const auto& range : formats) {
        if (position >= range.start && position < range.start + range.length) return range.format;
    }
    return {};
}

const StyledText::Link* StyledText::linkAt(int position) const {
    for (const auto& link : links) {
        if (position >= link.start && position < link.start + link.length) return &link;
    }
    return nullptr;
}

QColor linkColor() { return QColor(0x00, 0x7A, 0xFF); }

namespace {

// Builds the text with one range per piece (empty formats included, so that a container can
// lay its style over all of its children), then drops the empty ones.
class Flattener {
public:
    StyledText result;

    void render(const std::vector<NuvloElement>& elements) {
        for (const auto& element : elements) render(element);
    }

private:
    void append(const QString& piece, const QTextCharFormat& format) {
        if (piece.isEmpty()) return;
        result.formats.append({static_cast<int>(result.text.size()), static_cast<int>(piece.size()), format});
        result.text += piece;
    }

    // The style an element lays over its text or its children's.
    static QTextCharFormat styleOf(const NuvloElement& element) {
        QTextCharFormat format;
        switch (element.kind()) {
        case NuvloElement::Case::user: format.setForeground(orvane::ui::accentColor()); break;
        case NuvloElement::Case::nestable:
            switch (element.as<NuvloElement::NestableElement>()->type) {
            case ElementType::bold: format.setFontWeight(QFont::Bold); break;
            case ElementType::italic: format.setFontItalic(true); break;
            case ElementType::underline: format.setFontUnderline(true); break;
            case ElementType::lineThrough: format.setFontStrikeOut(true); break;
            default: break;
            }
            break;
        case NuvloElement::Case::colored:
            format.setForeground(ui::toQColor(
                ui::foregroundColor(element.as<NuvloElement::ColoredElement>()->value.color, ui::Appearance::light)));
            break;
        case NuvloElement::Case::link: format.setForeground(linkColor()); break;
        default: break;
        }
        return format;
    }

    void render(const NuvloElement& element) {
        const auto* children = element.elements();
        const qsizetype start = result.text.size();
        const qsizetype firstRange = result.formats.size();
        if (children && !children->empty()) {
            render(*children);
            const QTextCharFormat style = styleOf(element);
            if (!style.properties().isEmpty()) {
                for (qsizetype index = firstRange; index < result.formats.size(); ++index) {
                    result.formats[index].format.merge(style);
                }
            }
        } else if (element.kind() == NuvloElement::Case::user) {
            // Mentions read "@name"; the service often sends the name with its "@" already.
            QString name = QString::fromStdString(element.text());
            if (!name.startsWith(QLatin1Char('@'))) name.prepend(QLatin1Char('@'));
            append(name, styleOf(element));
        } else {
            append(QString::fromStdString(element.text()), styleOf(element));
        }
        if (const auto* link = element.as<NuvloElement::LinkElement>(); link && result.text.size() > start) {
            result.links.append({static_cast<int>(start), static_cast<int>(result.text.size() - start),
                                 QString::fromStdString(link->value)});
        }
    }
};

}  // namespace

StyledText renderElements(const std::vector<NuvloElement>& elements) {
    Flattener flattener;
    flattener.render(elements);
    auto& formats = flattener.result.formats;
    formats.removeIf([](const QTextLayout::FormatRange& range) { return range.format.properties().isEmpty(); });
    return std::move(flattener.result);
}

}  // namespace nuvlo::editor
