#pragma once

// The press tracking under the kit's button styles. The wrapper holds one content widget (the
// drawn button), tells it when the pressed look starts and ends, and runs its action when a
// press is released inside its own bounds. A press dragged outside keeps the pressed look; a key
// press ends without a click when the focus moves away. The content is repainted as the wrapper
// gains and loses the focus, so that it can draw the focus ring (showsFocusRing(wrapper)). To
// assistive technology the wrapper is a button named by its content's label (shownName), unless
// a style gives it another role or its owner a name (setAccessibleName after setContent).

#include <QRectF>
#include <QWidget>

#include <functional>

namespace orvane::ui {

// The pressed state of one button, apart from any widget.
class PressTracker {
public:
    // A press began or moved.
    void changed() { pressed_ = true; }
    // The press ended at `location`; true when the click completes, i.e. `location` lies inside
    // `frame`. The pressed state is over either way.
    bool ended(QPointF location, const QRectF& frame);
    // The press ended without a location (the widget was hidden or disabled): no click.
    void cancelled() { pressed_ = false; }
    bool isPressed() const noexcept { return pressed_; }

    // Points on the left and top edges are inside, on the right and bottom edges outside; an
    // empty rectangle holds no point.
    static bool contains(const QRectF& frame, QPointF location);

private:
    bool pressed_ = false;
};

class PrimitiveButtonWrapper : public QWidget {
    Q_OBJECT

public:
    explicit PrimitiveButtonWrapper(std::function<void()> onTrigger, QWidget* parent = nullptr);

    // Takes ownership of `content` and lets it fill the wrapper.
    void setContent(QWidget* content);
    QWidget* content() const noexcept { return content_; }

    bool isPressed() const noexcept { return tracker_.isPressed(); }
    // The bounds the release test uses: the wrapper's own, as last measured.
    QRectF measuredFrame() const noexcept { return frame_; }

signals:
    void pressedChanged(bool pressed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);
    void cancelPress();
    void nameFromContent();

    std::function<void()> onTrigger_;
    QWidget* content_ = nullptr;
    PressTracker tracker_;
    QRectF frame_;
    bool namedByContent_ = false;
};

}  // namespace orvane::ui
