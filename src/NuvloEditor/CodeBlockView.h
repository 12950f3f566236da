#pragma once

// A code block: its first element's text, cut to the first 2,048 characters (as a reader
// counts them), coloured by the highlighter on a dark rounded panel that scrolls sideways, with
// a "..." line under code that was cut.

#include <QPointer>

#include <optional>

#include "NuvloCore/Document/CodeBlock.h"
#include "NuvloEditor/BlockWidget.h"
#include "NuvloEditor/StyledText.h"

class QLabel;
class QScrollArea;

namespace nuvlo::editor {

class CodeTextView;

inline constexpr int kCodeCharacterLimit = 2048;

// The text a code block shows and whether it was cut.
struct CodeSource {
    QString text;
    bool truncated = false;
};
CodeSource codeSource(const core::block::CodeBlock& block);

// The first `limit` grapheme clusters of the text (ICU's character boundaries).
QString firstCharacters(const QString& text, int limit, bool* truncated = nullptr);

// The language name the highlighter gets: none for "plain" (exactly), else the value as it is.
std::optional<std::string> highlighterLanguage(const core::block::CodeBlock& block);

class CodeBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr QRgb kPanelColor = 0x2A2A35;

    explicit CodeBlockView(core::block::CodeBlock block, QWidget* parent = nullptr);

    // Colours the code now, on this thread (the block also colours itself on a worker as soon as
    // it is made, so blocks never scrolled into view are coloured too).
    void highlight();
    bool isHighlighted() const noexcept { return highlighted_; }
    const StyledText& code() const noexcept { return code_; }
    bool showsEllipsis() const noexcept { return source_.truncated; }
    QScrollArea* scrollArea() const noexcept { return scroll_; }

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int contentHeight() const;
    void startHighlighting();
    void applyHighlight(StyledText code);

    core::block::CodeBlock block_;
    CodeSource source_;
    StyledText code_;
    bool highlighted_ = false;
    QScrollArea* scroll_ = nullptr;
    CodeTextView* text_ = nullptr;
    QLabel* ellipsis_ = nullptr;
};

}  // namespace nuvlo::editor
