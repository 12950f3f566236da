#include "NuvloEditor/BlockEditor/EditorTextFormat.h"

#include <QApplication>
#include <QTextBlock>

#include <algorithm>
#include <array>

namespace nuvlo::editor {

namespace {

struct HeadingFont {
    const char* blockType;
    qreal scale;
    QFont::Weight weight;
};

constexpr std::array kHeadingFonts{
    HeadingFont{"h1", 2.0, QFont::Bold},       HeadingFont{"h2", 1.75, QFont::Bold},
    HeadingFont{"h3", 1.5, QFont::DemiBold},   HeadingFont{"h4", 1.375, QFont::DemiBold},
    HeadingFont{"h5", 1.25, QFont::Medium},    HeadingFont{"h6", 1.125, QFont::Medium},
};

}  // namespace

ParagraphFont paragraphFont(const QString& blockType, qreal base) {
    const auto heading = std::find_if(kHeadingFonts.begin(), kHeadingFonts.end(),
                                      [&](const HeadingFont& font) { return blockType == QLatin1String(font.blockType); });
    if (heading == kHeadingFonts.end()) return {base, QFont::Normal};
    return {base * heading->scale, heading->weight};
}

QFont makeParagraphFont(const ParagraphFont& font) {
    QFont result = QApplication::font();
    result.setPixelSize(std::max(1, qRound(font.pixelSize)));
    result.setWeight(font.weight);
    return result;
}

std::optional<QString> blockTypeOf(const QTextBlock& block) {
    const QVariant value = block.blockFormat().property(kBlockTypeProperty);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

}  // namespace nuvlo::editor
