#pragma once

// Text divided into runs, each a maximal stretch of characters (UTF-8) with the same
// attributes: the form in which the block editor holds post content. Block structure travels
// only in each run's presentation intent, inline style as a font or inline intent bits, images
// as an image URL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlo::core {

// Stands for the system font, regular or bold, at a point size.
struct TextFont {
    double pointSize = 0;
    bool bold = false;

    bool operator==(const TextFont&) const = default;
};

// Inline styles as bits, as the Markdown reader sets them.
enum InlinePresentationIntent : std::uint32_t {
    kEmphasized = 1u << 0,
    kStronglyEmphasized = 1u << 1,
    kCode = 1u << 2,
    kStrikethrough = 1u << 5,
    kSoftBreak = 1u << 6,
    kLineBreak = 1u << 7,
    kInlineHTML = 1u << 8,
    kBlockHTML = 1u << 9,
};

// One level of block structure around a run.
struct PresentationIntentComponent {
    enum class Kind {
        paragraph,
        header,
        orderedList,
        unorderedList,
        listItem,
        codeBlock,
        blockQuote,
        thematicBreak,
        table,
        tableHeaderRow,
        tableRow,
        tableCell,
    };

    Kind kind = Kind::paragraph;
    // Tells blocks of the same kind apart; runs of one block share it.
    std::int64_t identity = 0;
    std::int64_t headerLevel = 0;             // header
    std::optional<std::string> languageHint;  // code block
    std::int64_t ordinal = 0;                 // list item (from 1)
    std::int64_t row = 0;                     // table rows
    std::int64_t column = 0;                  // table cell
    std::int64_t columnCount = 0;             // table

    bool operator==(const PresentationIntentComponent&) const = default;
};

// The block structure around a run, innermost component first.
struct PresentationIntent {
    std::vector<PresentationIntentComponent> components;

    static PresentationIntent single(PresentationIntentComponent component) { return {{std::move(component)}}; }
    bool operator==(const PresentationIntent&) const = default;
};

struct TextAttributes {
    std::optional<TextFont> font;
    std::optional<std::uint32_t> inlinePresentationIntent;
    std::optional<PresentationIntent> presentationIntent;
    std::optional<std::string> imageURL;
    std::optional<std::string> link;

    bool operator==(const TextAttributes&) const = default;
};

struct TextRun {
    std::string text;
    TextAttributes attributes;

    bool operator==(const TextRun&) const = default;
};

// A stretch of text counted in UTF-16 code units, as the editor's Qt text positions count.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    bool operator==(const TextRange&) const = default;
};

class AttributedText {
public:
    AttributedText() = default;
    explicit AttributedText(std::string_view text, TextAttributes attributes = {});

    // Appends text; it joins the last run when the attributes are the same. Empty text adds
    // nothing.
    void append(std::string_view text, const TextAttributes& attributes);
    void append(const AttributedText& other);
    // Changes the attributes of every run (neighbours that become alike merge).
    void modifyAttributes(const std::function<void(TextAttributes&)>& change);
    void setPresentationIntent(const std::optional<PresentationIntent>& intent);

    const std::vector<TextRun>& runs() const noexcept { return runs_; }
    std::string string() const;
    bool empty() const noexcept { return runs_.empty(); }

    // From the start over the whole text.
    TextRange fullRange() const;
    // The pieces between the occurrences of `separator` (one character), each with its
    // attributes. Empty pieces stay: a separator at either end or two in a row yield one there.
    std::vector<AttributedText> split(std::string_view separator) const;

    bool operator==(const AttributedText&) const = default;

private:
    std::vector<TextRun> runs_;
};

}  // namespace nuvlo::core