#pragma once

// A plain-text editor whose height follows its text: one line high when empty, one line more
// for every wrap or line break, with an optional placeholder in the secondary label colour,
// 8 points in from the top-leading corner, while the text is empty. The height is that of a
// copy of the text laid out at the editor's width (a single "1" when the text is empty, so an
// empty editor is one line high) with 8 points of padding on every side; the editor never
// scrolls. Pasted rich text arrives as plain text. Tab and Shift+Tab move the focus on (Ctrl+Tab
// types a tab), and the kit's focus ring shows while it has the focus.

#include <QTextDocument>
#include <QTextEdit>

#include <optional>

namespace orvane::ui {

class AutoGrowTextEditor : public QTextEdit {
    Q_OBJECT

public:
    static constexpr qreal kPadding = 8;

    explicit AutoGrowTextEditor(const QString& text = {}, const std::optional<QString>& prompt = std::nullopt,
                                QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Replaces the text (as plain text) without moving the caller's binding: textEdited is not sent.
    void setText(const QString& text);
    std::optional<QString> prompt() const;

    // The height the text asks for at the current width.
    int measuredHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the text (typing, pasting, deleting).
    void textEdited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void remeasure();
    void applyColors();

    bool settingText_ = false;
    int height_ = 0;
};

}  // namespace orvane::ui
