#include "OrvaneUI/Fields/SecurityCodeFieldStyle.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "OrvaneEssentials/TextHelpers.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

SecurityCodeField::SecurityCodeField(QLineEdit* field, int length, QWidget* parent)
    : QWidget(parent), field_(field), length_(std::max(length, 0)) {
    field_->setParent(this);
    field_->setFrame(false);
    // The field has no size, so neither it nor its caret is ever seen; clicks on the boxes give
    // it the focus through this widget.
    field_->setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    // The field takes keystrokes, clicks and the focus but draws nothing: text, caret and
    // selection are all transparent; the boxes show the text.
    QPalette palette = field_->palette();
    for (const auto role : {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText,
                            QPalette::PlaceholderText, QPalette::Window}) {
        palette.setColor(role, Qt::transparent);
    }
    field_->setPalette(palette);
    field_->installEventFilter(this);
    setFocusProxy(field_);
    // Assistive technology meets the invisible field, which holds the focus and the text: it
    // carries the name and says how long the code is; the boxes around it are its group.
    if (field_->accessibleName().isEmpty()) field_->setAccessibleName(tr("Security code"));
    field_->setAccessibleDescription(tr("%1 characters").arg(length_));
    setAccessibleRole(this, QAccessible::Grouping, field_->accessibleName());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    accepted_ = truncated(field_->text(), length_);
    if (accepted_ != field_->text()) field_->setText(accepted_);
    acceptedCursor_ = field_->cursorPosition();
    connect(field_, &QLineEdit::textChanged, this, &SecurityCodeField::fieldTextChanged);
    connect(field_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (!restoring_) acceptedCursor_ = now;
        update();
    });
}

QStringList SecurityCodeField::graphemes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const std::vector<std::size_t> bounds = orvane::essentials::characterBoundaries(view);
    QStringList result;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        result.append(QString::fromUtf8(view.data() + bounds[i], static_cast<qsizetype>(bounds[i + 1] - bounds[i])));
    }
    return result;
}

QString SecurityCodeField::truncated(const QString& text, int length) {
    const QStringList characters = graphemes(text);
    if (characters.size() <= length) return text;
    return characters.mid(0, std::max(length, 0)).join(QString());
}

void SecurityCodeField::setText(const QString& text) { field_->setText(truncated(text, length_)); }

void SecurityCodeField::fieldTextChanged(const QString& text) {
    if (restoring_) return;
    QString kept = text;
    const qsizetype count = graphemes(text).size();
    if (count > length_) {
        // A full code refuses more; a shorter one takes what fits of a longer paste.
        kept = graphemes(accepted_).size() >= length_ ? accepted_ : truncated(text, length_);
        restoring_ = true;
        const int cursor = kept == accepted_ ? acceptedCursor_ : static_cast<int>(kept.size());
        field_->setText(kept);
        field_->setCursorPosition(cursor);
        restoring_ = false;
        acceptedCursor_ = cursor;
    }
    if (kept == accepted_) return;
    accepted_ = kept;
    updateGeometry();
    update();
    emit textChanged(accepted_);
}

QString SecurityCodeField::boxText(int index) const {
    const QStringList characters = graphemes(accepted_);
    return index >= 0 && index < characters.size() ? characters.at(index) : QStringLiteral(" ");
}

QFont SecurityCodeField::boxFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QWidget::font().pointSizeF());
    return font;
}

QSize SecurityCodeField::boxSize(int index) const {
    const QFontMetrics metrics(boxFont());
    const int glyph = std::max(metrics.horizontalAdvance(QStringLiteral("0")), metrics.horizontalAdvance(boxText(index)));
    return {glyph + 2 * kBoxPadding, metrics.height() + 2 * kBoxPadding};
}

QRect SecurityCodeField::boxRect(int index) const {
    int x = 0;
    for (int i = 0; i < index; ++i) x += boxSize(i).width() + kBoxSpacing;
    const QSize size = boxSize(index);
    return {QPoint(x, (height() - size.height()) / 2), size};
}

QSize SecurityCodeField::sizeHint() const {
    if (length_ == 0) return {0, boxSize(0).height()};
    const QRect last = boxRect(length_ - 1);
    return {last.right() + 1, boxSize(0).height()};
}

void SecurityCodeField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

bool SecurityCodeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void SecurityCodeField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(boxFont());
    const int next = static_cast<int>(graphemes(accepted_).size());
    const bool focused = field_->hasFocus();
    const QColor text = isEnabled() ? textColor() : systemGray();
    for (int i = 0; i < length_; ++i) {
        const QRectF box = QRectF(boxRect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
        const bool current = focused && isEnabled() && i == std::min(next, length_ - 1);
        painter.strokePath(shape, QPen(current ? accentColor() : systemGray(), 1));
        // The box that takes the next character carries the kit's focus ring.
        if (current) drawFocusRing(painter, shape);
        painter.setPen(text);
        painter.drawText(box, Qt::AlignCenter, boxText(i));
    }
}

}  // namespace orvane::ui
