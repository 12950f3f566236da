#pragma once

// The text of an AI reply card: the assistant's paragraphs with light inline Markdown (strong,
// emphasis, inline code, strike-through, links). Every line break shows as an empty line,
// "<br>" is a paragraph break, and "- " at a line start becomes a bullet; block syntax
// (headings, quotes, lists, code blocks) is shown as typed. The text is outside input: it is
// escaped, never taken as markup, and only http(s) links become clickable.

#include <QLabel>
#include <QString>

#include <optional>
#include <string>

#include "NuvloCore/AIAgent/CardElement.h"

namespace nuvlo::capture {

class TextElementView : public QLabel {
    Q_OBJECT

public:
    static constexpr int kFontSize = 14;

    explicit TextElementView(const core::CardElement::TextElement& element, QWidget* parent = nullptr);

    // Paragraph shaping: "<br>" and every single line feed become an empty line.
    static std::string normalizedText(const std::optional<std::string>& text);
    // "\n- " becomes "\n• ".
    static std::string bulleted(const std::string& text);
    // The rich text the label shows: each line's inline Markdown, escaped, lines kept as they
    // are. Nothing when the text cannot be parsed (the label then shows the normalised text).
    static std::optional<QString> inlineMarkdownHTML(const std::string& text);
    // The label's text for an element's text.
    static QString displayHTML(const std::optional<std::string>& text);
};

}  // namespace nuvlo::capture
