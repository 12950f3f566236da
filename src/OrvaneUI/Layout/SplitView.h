#pragma once

// Two columns, a sidebar beside a detail view, with a thin divider the user may drag to keep
// the sidebar between 140 and 300 points wide (it starts at 150 and cannot be collapsed by
// dragging). An owner that wants to control the columns passes a visibility value: detailOnly
// hides the sidebar; any other value shows it again at 150 points. Without one the sidebar is
// always shown. The sidebar slides shut and open over a quarter of a second of the animation
// clock. NavigationSplitViewCompatible adds a toolbar button that toggles the owner's
// value between all and detailOnly.

#include <QAbstractButton>
#include <QSplitter>
#include <QWidget>

#include <chrono>
#include <optional>

#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

enum class NavigationSplitViewVisibilityCompatible { automatic, all, doubleColumn, detailOnly };

using ColumnVisibilityBinding = nuvlo::runtime::Published<NavigationSplitViewVisibilityCompatible>;

// What the toggle button makes of a visibility: all becomes detailOnly, every other value all.
NavigationSplitViewVisibilityCompatible toggledColumnVisibility(NavigationSplitViewVisibilityCompatible visibility);

class SplitView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kSidebarWidth = 150;
    static constexpr int kSidebarMinWidth = 140;
    static constexpr int kSidebarMaxWidth = 300;
    static constexpr std::chrono::milliseconds kSlideDuration{250};

    // `columnVisibility` may be null (the owner does not control the columns); it belongs to the
    // owner and may go before the view. The view only reads it.
    SplitView(ColumnVisibilityBinding* columnVisibility, QWidget* sidebar, QWidget* detail, QWidget* parent = nullptr);

    QWidget* sidebar() const noexcept { return sidebar_; }
    QWidget* detail() const noexcept { return detail_; }
    // The visibility last applied (its slide may still be running); all until a value from the
    // owner is applied.
    NavigationSplitViewVisibilityCompatible lastColumnVisibility() const noexcept { return last_; }
    // Also while it slides, in or out.
    bool isSidebarShown() const;

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(NavigationSplitViewVisibilityCompatible visibility);
    void placeDivider();
    void slideSidebar(bool show);
    void slideStep();

    QWidget* sidebarColumn_;
    QWidget* sidebar_;
    QWidget* detail_;
    NavigationSplitViewVisibilityCompatible last_ = NavigationSplitViewVisibilityCompatible::all;
    bool dividerPlaced_ = false;
    bool hiding_ = false;
    AnimatedValue sidebarWidth_{0};
    nuvlo::runtime::TimerHandle ticker_;
    nuvlo::runtime::Subscription subscription_;
};

// The toolbar button that shows and hides the sidebar: a sidebar symbol in the secondary label
// colour on a faint grey under the pointer or while pressed, ringed in the accent colour while
// it holds a focus the keyboard gave it.
class SidebarToggleButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize kSize{28, 24};

    explicit SidebarToggleButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hovering_ = false;
    bool keyboardFocus_ = false;
};

class NavigationSplitViewCompatible : public QWidget {
    Q_OBJECT

public:
    // `columnVisibility` may be null; the toggle writes it, so a given one must outlive the view.
    NavigationSplitViewCompatible(ColumnVisibilityBinding* columnVisibility, QWidget* sidebar, QWidget* detail,
                                  QWidget* parent = nullptr);

    SplitView* splitView() const noexcept { return splitView_; }
    // Null once removed.
    SidebarToggleButton* sidebarToggle() const noexcept { return toggle_; }
    // Takes the sidebar toggle (and its toolbar) away, for windows that offer their own.
    NavigationSplitViewCompatible& removeSidebarToggle();

    // What the toolbar button does: without an owner's value nothing; with one, all becomes
    // detailOnly and any other value all.
    void toggleSidebar();

private:
    ColumnVisibilityBinding* columnVisibility_;
    QWidget* toolbar_;
    SidebarToggleButton* toggle_;
    SplitView* splitView_;
};

}  // namespace orvane::ui
