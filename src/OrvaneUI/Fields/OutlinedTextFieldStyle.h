#pragma once

// A text field drawn plainly inside a rounded outline (radius 6, 1 point) on the text background:
// the outline is the separator colour, and the accent colour while the field has the keyboard
// focus. An optional leading widget sits before the text, 10 points of padding surround both,
// and while loading a small spinner (14 points, line 2) sits inside the outline at its trailing
// end, 12 points in; the spinner takes no room from the text. A disabled field keeps the
// separator outline.

#include <QColor>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace orvane::ui {

class CircularProgressView;

class OutlinedTextField : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kOutlineWidth = 1;
    static constexpr int kPadding = 10;
    static constexpr qreal kSpinnerSize = 14;
    static constexpr qreal kSpinnerLineWidth = 2;
    static constexpr int kSpinnerTrailingInset = 12;

    // Takes `field` and `prepend` (which may be null).
    OutlinedTextField(QLineEdit* field, bool loading, QWidget* prepend, QWidget* parent = nullptr);

    QLineEdit* field() const noexcept { return field_; }
    QWidget* prepend() const noexcept { return prepend_; }
    bool isLoading() const noexcept { return spinner_ != nullptr; }
    void setLoading(bool loading);
    CircularProgressView* spinner() const noexcept { return spinner_; }
    bool isFieldFocused() const noexcept { return focused_; }
    QColor outlineColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeSpinner();

    QLineEdit* field_;
    QWidget* prepend_;
    CircularProgressView* spinner_ = nullptr;
    bool focused_ = false;
};

struct OutlinedTextFieldStyle {
    bool loading = false;
    // Builds the leading widget; none when unset.
    std::function<QWidget*()> prepend;

    static OutlinedTextFieldStyle outlined(bool loading, std::function<QWidget*()> prepend) {
        return {loading, std::move(prepend)};
    }

    // Dresses `field` (taken) in the outlined look.
    OutlinedTextField* makeBody(QLineEdit* field, QWidget* parent = nullptr) const;
};

}  // namespace orvane::ui
