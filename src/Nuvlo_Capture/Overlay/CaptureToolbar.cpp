#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace nuvlo::capture {

namespace {

// The toolbar keeps the dark scheme on a light desktop too: these are that scheme's window
// background and label colours, used when the application's palette is a light one.
const QColor kDarkWindowBackground(0x32, 0x32, 0x32);
const QColor kDarkLabel(0xF2, 0xF2, 0xF2);

bool darkPalette() { return orvane::ui::isDarkPalette(QApplication::palette()); }
QColor labelColor() { return darkPalette() ? orvane::ui::primaryLabelColor() : kDarkLabel; }

// The three symbols, 16 points square, each drawn in its view's paint event for the pixels of the
// screen it is on: as sharp at 1.25 or 1.5 as the text beside them, where a picture made for one
// ratio would be resampled for another.
using SymbolDrawing = std::function<void(QPainter&)>;

class SymbolView final : public QWidget {
public:
    explicit SymbolView(SymbolDrawing draw) : draw_(std::move(draw)) {
        setObjectName(QStringLiteral("symbol"));
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        draw_(painter);
    }

private:
    SymbolDrawing draw_;
};

SymbolDrawing xmark() {
    return [](QPainter& p) {
        p.setPen(QPen(labelColor(), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    };
}

SymbolDrawing dashedSquares() {
    return [](QPainter& p) {
        p.setPen(QPen(labelColor(), 1.5, Qt::DashLine));
        p.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 2, 2);
        p.setPen(QPen(labelColor(), 1.5));
        p.drawRoundedRect(QRectF(5.5, 5.5, 9, 9), 2, 2);
    };
}

SymbolDrawing sparkles() {
    return [](QPainter& p) {
        auto star = [&](QPointF c, qreal r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            p.fillPath(path, Qt::white);
        };
        star({6, 9}, 5.5);
        star({12.5, 3.5}, 3);
    };
}

QWidget* symbolView(SymbolDrawing draw) { return new SymbolView(std::move(draw)); }

void describe(orvane::ui::PrimitiveButtonWrapper* button, const QString& name, const QString& toolTip) {
    button->setObjectName(name);
    button->setAccessibleName(toolTip);
    button->setToolTip(toolTip);
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);  // the overlay keeps the keyboard for its shortcuts
}

}  // namespace

CaptureToolbar::CaptureToolbar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);

    orvane::ui::TextButtonStyle plain;
    plain.color = labelColor();
    plain.square = true;
    plain.shape = orvane::ui::ButtonShape::capsule();
    close_ = plain.makeBody(symbolView(xmark()), [this] { emit closeClicked(); }, this);
    copy_ = plain.makeBody(symbolView(dashedSquares()), [this] { emit copyClicked(); }, this);

    auto* sendLabel = new QWidget;
    sendLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sendRow = new QHBoxLayout(sendLabel);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendRow->setSpacing(4);
    sendRow->addWidget(symbolView(sparkles()));
    QLabel* title = orvane::ui::makePlainLabel(QStringLiteral("AI Capture"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    sendRow->addWidget(title);
    orvane::ui::FilledButtonStyle filled;
    filled.color = orvane::ui::accentColor();
    filled.shape = orvane::ui::ButtonShape::capsule();
    send_ = filled.makeBody(sendLabel, [this] { emit sendClicked(); }, this);

    describe(close_, QStringLiteral("close"), QStringLiteral("Close (ESC)"));
    describe(copy_, QStringLiteral("copy"), QStringLiteral("Save to clipboard (Ctrl+C)"));
    describe(send_, QStringLiteral("send"), QStringLiteral("Ask AI to capture (Enter)"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(close_);
    row->addWidget(copy_);
    row->addWidget(send_);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
}

QColor CaptureToolbar::capsuleColor() {
    QColor background = darkPalette() ? orvane::ui::windowBackgroundColor() : kDarkWindowBackground;
    background.setAlphaF(0.75);
    return background;
}

void CaptureToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsuleColor());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

}  // namespace nuvlo::capture
