#pragma once

// A small status icon of an AI reply card, named by the assistant: a check mark or an
// information sign (optionally tinted with a palette colour), a busy indicator for "loading",
// "[Icon ]" when no name is given, and nothing at all for any other name.

#include <QColor>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

#include "NuvloCore/AIAgent/CardElement.h"

namespace nuvlo::capture {

class IconElementView {
public:
    // Icon name -> symbol name; the renderer always passes this table.
    static const std::map<std::string, std::string>& defaultIconMap();

    enum class Kind { missingName, symbol, loading, nothing };
    static Kind kindOf(const core::CardElement::IconElement& element, const std::map<std::string, std::string>& iconMap);

    // The widget for the element; nullptr when nothing is drawn.
    static QWidget* make(const core::CardElement::IconElement& element,
                         const std::map<std::string, std::string>& iconMap, QWidget* parent);
};

// A drawn symbol ("checkmark" or "info.circle") in a fixed colour or the text colour.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 16;

    // `colorName`: a palette colour name (gray for unknown names); none: the text colour.
    SymbolView(std::string symbol, std::optional<std::string> colorName, QWidget* parent = nullptr);

    const std::string& symbol() const noexcept { return symbol_; }
    // The tint for the widget's current palette.
    QColor tint() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    std::optional<std::string> colorName_;
};

}  // namespace nuvlo::capture
