#include "OrvaneUI/Fields/AutoGrowTextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

AutoGrowTextEditor::AutoGrowTextEditor(const QString& text, const std::optional<QString>& prompt, QWidget* parent)
    : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab and Shift+Tab move on, as in every other field: a keyboard user could never leave an
    // editor that kept them. Ctrl+Tab types a tab when one is wanted.
    setTabChangesFocus(true);
    document()->setDocumentMargin(kPadding);
    // The placeholder draws nothing but text and takes no clicks: the editor under it gets them.
    if (prompt) setPlaceholderText(*prompt);
    setAccessibleName(prompt.value_or(QString()));
    applyColors();
    setPlainText(text);
    connect(this, &QTextEdit::textChanged, this, [this] {
        remeasure();
        if (!settingText_) emit textEdited(toPlainText());
    });
    remeasure();
}

void AutoGrowTextEditor::setText(const QString& text) {
    if (text == toPlainText()) return;
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
}

std::optional<QString> AutoGrowTextEditor::prompt() const {
    return placeholderText().isEmpty() ? std::nullopt : std::optional(placeholderText());
}

int AutoGrowTextEditor::measuredHeight() const {
    // The copy is laid out like the editor's own text: same font, same padding, same width.
    QTextDocument copy;
    copy.setDefaultFont(document()->defaultFont());
    copy.setDocumentMargin(kPadding);
    copy.setDefaultTextOption(document()->defaultTextOption());
    const QString text = toPlainText();
    copy.setPlainText(text.isEmpty() ? QStringLiteral("1") : text);
    copy.setTextWidth(viewport()->width());
    return static_cast<int>(std::ceil(copy.size().height())) + 2 * frameWidth();
}

void AutoGrowTextEditor::remeasure() {
    const int height = measuredHeight();
    if (height == height_) return;
    height_ = height;
    setFixedHeight(height_);
    updateGeometry();
    // The whole text fits: nothing is left scrolled out of view.
    verticalScrollBar()->setValue(0);
}

QSize AutoGrowTextEditor::sizeHint() const { return {QTextEdit::sizeHint().width(), height_}; }
QSize AutoGrowTextEditor::minimumSizeHint() const { return {QTextEdit::minimumSizeHint().width(), height_}; }

void AutoGrowTextEditor::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    remeasure();
}

void AutoGrowTextEditor::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) remeasure();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyColors();
    }
}

void AutoGrowTextEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        textCursor().insertText(QStringLiteral("\t"));
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void AutoGrowTextEditor::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void AutoGrowTextEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

// The editor has no frame: while it has the focus, the kit's ring shows where typing goes.
void AutoGrowTextEditor::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(viewport()->rect()), 4, 4);
    drawFocusRing(painter, shape, viewport()->palette().color(viewport()->backgroundRole()));
}

void AutoGrowTextEditor::applyColors() {
    QPalette colors = palette();
    const QColor secondary = secondaryLabelColor();
    if (colors.color(QPalette::PlaceholderText) == secondary) return;
    colors.setColor(QPalette::PlaceholderText, secondary);
    setPalette(colors);
}

}  // namespace orvane::ui
