#pragma once

// Text that came from outside (names, messages, titles) is shown as plain text, never parsed
// as rich text. Such text can be of any length, so a one-line label asks for its whole width
// but takes less when the window is narrower, down to an ellipsis, and then shows the text cut
// short with "…"; a long name never sets a window's minimum width. Assistive technology still
// reads the whole text.

#include <QLabel>
#include <QString>

class QWidget;

namespace orvane::ui {

class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);

    // The text as drawn at the present width: the whole text, or its start and "…".
    QString shownText() const;
    // Word-wrapped and multi-line labels keep QLabel's own measure.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool elides() const;
    int textWidth() const;
};

PlainLabel* makePlainLabel(const QString& text, QWidget* parent = nullptr);

}  // namespace orvane::ui
