#pragma once

// The kit's own width classes. A width rule says whether a width is compact or regular; the
// class travels down the widget tree as an environment value. responsive() measures the width
// offered to a widget and publishes its class inside it; ResponsiveView and Responsive hand the
// class to a building callback; ResponsiveHStack is a row that carries a rule.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "OrvaneUI/Style/Environment.h"

namespace orvane::ui {

enum class UISizeClass { compact, regular };

inline constexpr std::array<UISizeClass, 2> kAllUISizeClasses{UISizeClass::compact, UISizeClass::regular};

// "compact" or "regular"; also the class's identifier.
QString rawValue(UISizeClass sizeClass);
// Exactly "compact" or "regular" (case-sensitive); nothing for any other text.
std::optional<UISizeClass> uiSizeClassFromRawValue(const QString& raw);

// Widths from 0 up to, not including, `compact` are compact; every other width (`compact` and
// above, negative, not a number) is regular. `regular` does not move that border; a valid rule
// keeps 0 <= compact <= regular.
struct ResponsiveRule {
    qreal compact = 500;
    qreal regular = 1200;

    // The class of `width`; nothing when the rule breaks its invariant (then no class is right).
    std::optional<UISizeClass> sizeClass(qreal width) const;
    bool isValid() const;

    // The one rule of the whole program (500, 1200 until changed). Changing it updates nothing by
    // itself: each measuring container uses the rule it finds at its next measurement.
    static ResponsiveRule& shared();

    friend bool operator==(const ResponsiveRule&, const ResponsiveRule&) = default;
};

// The width class seen by the widgets inside a responsive() container; compact outside every one.
struct UISizeClassKey {
    using Value = UISizeClass;
    static constexpr const char* name = "uiSizeClass";
    static Value defaultValue() { return UISizeClass::compact; }
};

inline UISizeClass uiSizeClass(const QWidget* widget) { return environment<UISizeClassKey>(widget); }

// Wraps `content` in a container that fills the width offered to it and publishes the class of
// that width under the shared rule to `content` and everything inside it: compact for the
// starting width 10 before the first layout, then the class of each new width. A shared rule
// that breaks its invariant publishes nothing new (a warning is logged).
QWidget* responsive(QWidget* content, QWidget* parent = nullptr);

// Shows what `content` builds for the width class in its environment, and builds again (the
// old widget is deleted) whenever that class changes.
class ResponsiveView : public QWidget {
    Q_OBJECT

public:
    using Content = std::function<QWidget*(UISizeClass)>;

    explicit ResponsiveView(Content content, QWidget* parent = nullptr);

    UISizeClass uiSize() const noexcept { return uiSize_; }
    QWidget* current() const noexcept { return current_; }

private:
    void rebuild();

    Content content_;
    UISizeClass uiSize_;
    QWidget* current_ = nullptr;
};

// A ResponsiveView measured by responsive(): `content` is built for compact first, then again
// for the class of the real width, and again after every change of class.
class Responsive : public QWidget {
    Q_OBJECT

public:
    explicit Responsive(ResponsiveView::Content content, QWidget* parent = nullptr);

    ResponsiveView* view() const noexcept { return view_; }

private:
    ResponsiveView* view_;
};

// Where a ResponsiveHStack puts items of `idealSizes`: in a row from `origin`, each at its
// ideal size with its top on the row's top, without spacing or wrapping, so a row wider than
// its bounds runs past the right edge.
std::vector<QRect> responsiveRowPlacement(QPoint origin, const std::vector<QSize>& idealSizes);

// A row of widgets at their preferred sizes, from the top-left corner, no spacing, no wrapping.
// It asks for no size of its own: it takes whatever space it is given. The rule it carries does
// not change the arrangement.
class ResponsiveHStack : public QLayout {
public:
    explicit ResponsiveHStack(ResponsiveRule rule = ResponsiveRule::shared(), QWidget* parent = nullptr);
    ~ResponsiveHStack() override;

    const ResponsiveRule& rule() const noexcept { return rule_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    ResponsiveRule rule_;
    QList<QLayoutItem*> items_;
};

}  // namespace orvane::ui
