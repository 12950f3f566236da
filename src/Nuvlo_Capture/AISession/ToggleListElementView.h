#pragma once

// A collapsible section of an AI reply card: a title the user clicks to show or hide the nested
// elements. It opens as the element says (`args.value`) each time it comes on screen.

#include <QWidget>

#include "NuvloCore/AIAgent/CardElement.h"

class QToolButton;

namespace nuvlo::capture {

struct AISessionServices;

class ToggleListElementView : public QWidget {
    Q_OBJECT

public:
    ToggleListElementView(core::CardElement::ToggleListElement element, const AISessionServices* services,
                          QWidget* parent = nullptr);

    bool isExpanded() const noexcept { return expanded_; }
    void setExpanded(bool expanded);
    QToolButton* titleButton() const noexcept { return title_; }
    // The nested elements' container; nullptr without children.
    QWidget* content() const noexcept { return content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::CardElement::ToggleListElement element_;
    QToolButton* title_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

}  // namespace nuvlo::capture
