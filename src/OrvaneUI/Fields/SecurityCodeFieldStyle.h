#pragma once

// Fixed-length code entry: a row of outlined boxes, one per character of the code, over a text
// field that takes the keystrokes but is not seen. Characters are what a reader perceives as one
// (grapheme clusters: an emoji or a letter with a combining accent fills one box). The field
// holds at most `length` characters: a keystroke into a full code is refused, and a pasted text
// keeps its first `length` characters, so pasting a whole code fills every box. While the field
// has the focus, the box the next character goes into is outlined in the accent colour.

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace orvane::ui {

class SecurityCodeField : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 4;
    static constexpr int kBoxPadding = 16;  // the default padding around each character
    static constexpr int kBoxSpacing = 8;   // the default spacing of a row

    // A negative length counts as 0. Takes `field`.
    SecurityCodeField(QLineEdit* field, int length, QWidget* parent = nullptr);

    static QStringList graphemes(const QString& text);
    // `text` cut to its first `length` characters.
    static QString truncated(const QString& text, int length);

    int length() const noexcept { return length_; }
    QLineEdit* field() const noexcept { return field_; }
    QString text() const { return field_->text(); }
    // The text, cut to the code's length.
    void setText(const QString& text);
    // What box `index` shows: its character, or a space when the code is shorter.
    QString boxText(int index) const;
    QRect boxRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldTextChanged(const QString& text);
    QFont boxFont() const;
    QSize boxSize(int index) const;

    QLineEdit* field_;
    int length_;
    QString accepted_;
    int acceptedCursor_ = 0;
    bool restoring_ = false;
};

struct SecurityCodeFieldStyle {
    int length = 6;

    SecurityCodeField* makeBody(QLineEdit* field, QWidget* parent = nullptr) const {
        return new SecurityCodeField(field, length, parent);
    }
};

}  // namespace orvane::ui
