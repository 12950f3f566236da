#pragma once

// Three ways to give a view a popover without keeping its state: each is a button that opens
// its popover on a click (or Space) and closes it on the next one; a click outside or Escape
// closes it too, and the button then opens it again with one click.
//   SimplePopover  the view itself, clickable without any button look; the popover points at
//                  the view's bounds from `arrowEdge`.
//   Popover        a push button around a label, with the point or rectangle of the label the
//                  popover attaches to.
//   PopoverView    a push button whose popover content is built once and kept, opened on a
//                  side of the button that may change while it is open.

#include <QAbstractButton>
#include <QPointF>
#include <QRect>

#include <functional>
#include <optional>

#include "OrvaneUI/Layout/Decorations.h"

namespace orvane::ui {

class PopoverWindow;

using ViewBuilder = std::function<QWidget*()>;

// What of the label a popover attaches to: its bounds, a rectangle in it, or a point given as a
// fraction of its size ((0.5, 0.5) is the centre).
struct PopoverAttachmentAnchor {
    static PopoverAttachmentAnchor bounds() { return {}; }
    static PopoverAttachmentAnchor rect(const QRect& rect) { return {rect, std::nullopt}; }
    static PopoverAttachmentAnchor point(const QPointF& unitPoint) { return {std::nullopt, unitPoint}; }

    QRect resolved(const QRect& bounds) const;

    std::optional<QRect> rectangle;
    std::optional<QPointF> unitPoint;
};

// The button the three share: it lays its label out inside itself and owns the popover window.
class PopoverButton : public QAbstractButton {
    Q_OBJECT

public:
    bool isPopoverShown() const noexcept { return shown_; }
    // The open popover's window; null while closed.
    PopoverWindow* popoverWindow() const noexcept;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void popoverShownChanged(bool shown);

protected:
    PopoverButton(QWidget* label, bool bordered, QWidget* parent);

    // The content of a new popover window.
    virtual QWidget* makeContent() = 0;
    // Whether the window is kept (with its content) after it closes.
    virtual bool keepsWindow() const { return false; }
    // The anchor rectangle, in this button's coordinates, and the side of it to open on.
    virtual QRect anchorRect() const { return rect(); }
    virtual Edge openingSide() const = 0;

    void setShown(bool shown);
    void reposition();
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* label_;
    bool bordered_;
    bool shown_ = false;
    PopoverWindow* window_ = nullptr;
};

class SimplePopover final : public PopoverButton {
    Q_OBJECT

public:
    SimplePopover(QWidget* view, Edge arrowEdge, ViewBuilder popoverContent, QWidget* parent = nullptr);

protected:
    QWidget* makeContent() override { return popoverContent_(); }
    Edge openingSide() const override;

private:
    Edge arrowEdge_;
    ViewBuilder popoverContent_;
};

// `view` made into a SimplePopover.
QWidget* simplePopover(QWidget* view, Edge arrowEdge, ViewBuilder content);

class Popover final : public PopoverButton {
    Q_OBJECT

public:
    Popover(PopoverAttachmentAnchor attachmentAnchor, Edge arrowEdge, ViewBuilder content, ViewBuilder label,
            QWidget* parent = nullptr);

protected:
    QWidget* makeContent() override { return content_(); }
    QRect anchorRect() const override { return attachmentAnchor_.resolved(rect()); }
    Edge openingSide() const override;

private:
    PopoverAttachmentAnchor attachmentAnchor_;
    Edge arrowEdge_;
    ViewBuilder content_;
};

class PopoverView final : public PopoverButton {
    Q_OBJECT

public:
    // `preferredEdge` is the side of the button the popover opens on.
    PopoverView(Edge preferredEdge, ViewBuilder label, ViewBuilder content, QWidget* parent = nullptr);

    Edge preferredEdge() const noexcept { return preferredEdge_; }
    // Moves an open popover to the new side at once.
    void setPreferredEdge(Edge edge);

protected:
    QWidget* makeContent() override { return content_(); }
    bool keepsWindow() const override { return true; }
    Edge openingSide() const override { return preferredEdge_; }

private:
    Edge preferredEdge_;
    ViewBuilder content_;
};

}  // namespace orvane::ui
