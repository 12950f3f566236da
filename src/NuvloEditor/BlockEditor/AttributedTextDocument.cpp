#include "NuvloEditor/BlockEditor/AttributedTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"

namespace nuvlo::editor {

namespace {

// Block format: the attributes of the line feed that opens the paragraph.
constexpr int kOpeningLineFeedProperty = QTextFormat::UserProperty + 40;

QTextCharFormat charFormatFor(const core::TextAttributes& attributes) {
    QTextCharFormat format;
    format.setProperty(kTextAttributesProperty, QVariant::fromValue(attributes));
    if (attributes.font) {
        QFont font = makeParagraphFont({attributes.font->pointSize, attributes.font->bold ? QFont::Bold : QFont::Normal});
        format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setFontWeight(attributes.font->bold ? QFont::Bold : QFont::Normal);
    }
    if (attributes.inlinePresentationIntent) {
        const auto bits = *attributes.inlinePresentationIntent;
        if (bits & core::kEmphasized) format.setFontItalic(true);
        if (bits & core::kStronglyEmphasized) format.setFontWeight(QFont::Bold);
        if (bits & core::kStrikethrough) format.setFontStrikeOut(true);
    }
    return format;
}

core::TextAttributes attributesIn(const QTextFormat& format, int property) {
    const QVariant value = format.property(property);
    if (value.metaType() == QMetaType::fromType<core::TextAttributes>()) return value.value<core::TextAttributes>();
    return {};
}

}  // namespace

void writeAttributedText(QTextDocument& document, const core::AttributedText& text) {
    document.clear();
    QTextCursor cursor(&document);
    // One edit: the layout and every listener hear of the new text once, not once per run.
    cursor.beginEditBlock();
    for (const auto& run : text.runs()) {
        const QTextCharFormat format = charFormatFor(run.attributes);
        const QStringList lines = QString::fromStdString(run.text).split(QLatin1Char('\n'));
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0) {
                QTextBlockFormat opening;
                opening.setProperty(kOpeningLineFeedProperty, QVariant::fromValue(run.attributes));
                cursor.insertBlock(opening, format);
            }
            if (!lines[index].isEmpty()) cursor.insertText(lines[index], format);
        }
    }
    cursor.endEditBlock();
    document.clearUndoRedoStacks();
}

core::AttributedText readAttributedText(const QTextDocument& document) {
    core::AttributedText result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) result.append("\n", attributesIn(block.blockFormat(), kOpeningLineFeedProperty));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            result.append(visibleTextToStored(fragment.text(), format).toStdString(),
                          attributesIn(format, kTextAttributesProperty));
        }
    }
    return result;
}

}  // namespace nuvlo::editor
