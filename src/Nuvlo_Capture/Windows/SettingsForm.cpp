#include "Nuvlo_Capture/Windows/SettingsForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace nuvlo::capture {

namespace {

// The rounded box behind a section's rows, a shade off the window colour, with hairlines between
// rows.
class SectionBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = orvane::ui::isDarkPalette(palette());
        const QColor fill = orvane::ui::brightened(palette().color(QPalette::Window), dark ? 0.06 : 0.03);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, fill);
        painter.setPen(QPen(orvane::ui::separatorColor(), 1));
        painter.drawPath(path);
        const auto* column = static_cast<QVBoxLayout*>(layout());
        for (int index = 1; index < column->count(); ++index) {
            const QWidget* row = column->itemAt(index)->widget();
            if (!row || !row->isVisible()) continue;
            const int y = row->geometry().top() - column->spacing() / 2 - 1;
            painter.drawLine(QPointF(10, y + 0.5), QPointF(width() - 10, y + 0.5));
        }
    }
};

}  // namespace

FormSection::FormSection(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    box_ = new SectionBox(this);
    boxLayout_ = new QVBoxLayout(box_);
    boxLayout_->setContentsMargins(12, 8, 12, 8);
    boxLayout_->setSpacing(12);
    layout_->addWidget(box_);
    box_->hide();
}

void FormSection::setHeader(QWidget* header) { layout_->insertWidget(0, header); }

void FormSection::setFooter(QWidget* footer) { layout_->addWidget(footer); }

void FormSection::addRow(QWidget* row) {
    boxLayout_->addWidget(row);
    box_->show();
    ++rows_;
}

QFont fontFor(TextStyle style, bool bold) {
    QFont font = QApplication::font();
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    switch (style) {
        case TextStyle::body: break;
        case TextStyle::headline: font.setWeight(QFont::DemiBold); break;
        case TextStyle::footnote: font.setPointSizeF(base * 0.85); break;
        case TextStyle::caption: font.setPointSizeF(base * 0.8); break;
        case TextStyle::title: font.setPointSizeF(base * 2.0); break;
        case TextStyle::title2: font.setPointSizeF(base * 1.6); break;
        case TextStyle::title3: font.setPointSizeF(base * 1.4); break;
    }
    if (bold) font.setWeight(QFont::Bold);
    return font;
}

QLabel* makeText(const QString& text, TextStyle style, bool secondary, QWidget* parent) {
    QLabel* label = orvane::ui::makePlainLabel(text, parent);
    label->setFont(fontFor(style));
    if (secondary) orvane::ui::setForegroundColor(label, orvane::ui::secondaryLabelColor());
    return label;
}

QWidget* makeTrailingRow(QWidget* left, QWidget* right, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (left) layout->addWidget(left);
    layout->addStretch(1);
    if (right) layout->addWidget(right);
    return row;
}

QLabel* makeDesktopShortcutHowTo(const QString& command, QWidget* parent, const QString& desktopSettings) {
    const QString text =
        desktopSettings.isEmpty()
            ? QStringLiteral("This desktop does not let programs use a global hotkey. Bind this command to a key in its keyboard settings:\n") +
                  command
            : QStringLiteral("%1 does not let programs use a global hotkey. Settings > General adds the capture hotkey to %1's "
                             "keyboard shortcuts for you (it runs %2).")
                  .arg(desktopSettings, command);
    QLabel* howTo = makeText(text, TextStyle::footnote, true, parent);
    howTo->setWordWrap(true);
    howTo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return howTo;
}

}  // namespace nuvlo::capture
