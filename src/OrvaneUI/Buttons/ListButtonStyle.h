#pragma once

// A button that looks like a row of a list: the label at the leading edge of a full-width row,
// 6 points in from the sides and 4 from the top and bottom, on a rounded highlight (radius 4)
// that is grey at 0.2 under the pointer and the accent colour at 0.2 on the selected row. The
// highlight fades in and out over 0.2 s (ease in). A held press shows the hover highlight too, a
// row with an indicator ends with a chevron, and a disabled row shows no hover.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

class PrimitiveButtonWrapper;

struct ListButtonStyle {
    static constexpr qreal kCornerRadius = 4;
    static constexpr int kHorizontalInset = 6;
    static constexpr int kVerticalInset = 4;
    static constexpr qreal kHighlightOpacity = 0.2;
    static constexpr std::chrono::milliseconds kHoverAnimation{200};

    bool showIndicator = false;
    bool selected = false;

    // The highlight's colour at full strength, and how strong it is for a state (0 or 1).
    static QColor highlightColor(bool selected);
    static qreal highlightOpacity(bool selected, bool hovering, bool pressed, bool enabled);

    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

class ListButtonStyleView : public QWidget {
    Q_OBJECT

public:
    ListButtonStyleView(bool isPressed, bool showIndicator, bool selected, QWidget* content, QWidget* parent = nullptr);

    bool isHovering() const noexcept { return hovering_; }
    bool isPressed() const noexcept { return pressed_; }
    // The highlight as drawn now, fading included.
    QColor backgroundColor() const;

public slots:
    void setPressed(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retarget();
    nuvlo::runtime::Clock::TimePoint now() const;

    bool pressed_;
    bool showIndicator_;
    bool selected_;
    bool hovering_ = false;
    AnimatedValue strength_{0};
    FrameTicker* ticker_;
};

}  // namespace orvane::ui
