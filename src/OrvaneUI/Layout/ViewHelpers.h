#pragma once

// Small helpers the application's widgets share: conditional building, an action on appearance
// and on every change of a value, an edge fade, the outlined-button look for any widget, a
// committing line edit, a flat menu button, image constructors and a pause on the clock.

#include <QByteArray>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "NuvloRuntime/Clock.h"
#include "OrvaneUI/Buttons/ButtonSize.h"

class QLineEdit;
class QToolButton;

namespace orvane::ui {

// `transform(widget)` when `condition` holds, else the widget itself.
template <class Transform>
QWidget* applyIf(QWidget* widget, bool condition, Transform&& transform) {
    return condition ? std::forward<Transform>(transform)(widget) : widget;
}

template <class Transform, class Otherwise>
QWidget* applyIf(QWidget* widget, bool condition, Transform&& transform, Otherwise&& otherwise) {
    return condition ? std::forward<Transform>(transform)(widget) : std::forward<Otherwise>(otherwise)(widget);
}

// Shows or hides a widget in place: hidden, it keeps its state, draws nothing and takes no
// space in its layout.
inline void visible(QWidget* widget, bool shown) { widget->setVisible(shown); }

// Runs `action` with the current value each time `widget` is shown, and with each new value
// given to setValue() (never for the old one, and not for the same value again).
template <class T>
class AppearAndChange final : public QObject {
public:
    AppearAndChange(QWidget* widget, T value, std::function<void(const T&)> action)
        : QObject(widget), value_(std::move(value)), action_(std::move(action)) {
        widget->installEventFilter(this);
    }

    void setValue(const T& value) {
        if (value == value_) return;
        value_ = value;
        action_(value_);
    }
    const T& value() const noexcept { return value_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) action_(value_);
        return false;
    }

private:
    T value_;
    std::function<void(const T&)> action_;
};

// Fades `widget`'s content into `color` over the 20 points next to its top and bottom edges
// (full colour at the edge). The fades let clicks through. Returns the overlay, a child of
// `widget` that follows its size.
QWidget* edgeFadeOverlay(QWidget* widget, const QColor& color);
inline constexpr int kEdgeFadeHeight = 20;

// Dresses `view` as an outlined button that is never pressed: label and border in `color`, a
// 10 % tint of it under the pointer, and a spinner of `color` over the hidden label while
// `loading`. Returns the dressed widget, which takes `view`.
QWidget* outlinedButtonAppearance(QWidget* view, ButtonSize size, bool block, bool square, const QColor& color,
                                  bool loading);

// A menu button without the menu arrow, flat, at its own size.
void plainStyleWithoutIndicator(QToolButton* button);

// Commits a line edit's text: `action` runs when the watched flag turns false, when the field
// is hidden or goes away, and when the user presses Return.
class TextFieldCommit final : public QObject {
public:
    TextFieldCommit(QLineEdit* field, std::function<void()> action);
    ~TextFieldCommit() override;

    // The watched flag (often: the field has the focus); only a change to false commits.
    void setWatched(bool watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> field_;
    std::function<void()> action_;
    bool watched_ = false;
};

// Decodes encoded image bytes (PNG, JPEG, GIF, ...); nothing when they are no image. Qt's
// allocation limit caps the decoded size.
std::optional<QImage> imageFromData(const QByteArray& data);
// Standard Base64 (any character outside the alphabet, a line break included, fails), then as
// imageFromData.
std::optional<QImage> imageFromBase64(const QByteArray& text);
// The image shown at `pointSize`: its pixel ratio is set so that it measures that many points
// across (a zero or negative size leaves it at one pixel per point).
QImage imageWithPointSize(const QImage& image, const QSizeF& pointSize);

// co_await wait(clock, 0.5) resumes after half a second of `clock`.
inline nuvlo::runtime::SleepAwaitable wait(nuvlo::runtime::Clock& clock, double seconds) {
    return nuvlo::runtime::sleepFor(
        clock, std::chrono::duration_cast<nuvlo::runtime::Duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace orvane::ui
