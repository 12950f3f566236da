#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <functional>

namespace nuvlo::capture {

namespace {

const QColor kWindowBackground(0x32, 0x32, 0x32);  // the dark window background
const QColor kForeground(0xF2, 0xF2, 0xF2);
const QColor kAccent(0x0A, 0x84, 0xFF);

// The three symbols, drawn at 2x so they stay crisp on scaled monitors.
QIcon symbol(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

QIcon xmark() {
    return symbol([](QPainter& p) {
        p.setPen(QPen(kForeground, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QIcon dashedSquares() {
    return symbol([](QPainter& p) {
        p.setPen(QPen(kForeground, 1.5, Qt::DashLine));
        p.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 2, 2);
        p.setPen(QPen(kForeground, 1.5));
        p.drawRoundedRect(QRectF(5.5, 5.5, 9, 9), 2, 2);
    });
}

QIcon sparkles() {
    return symbol([](QPainter& p) {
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
    });
}

QToolButton* makeButton(QWidget* parent, const QIcon& icon, const QString& text, const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);  // the overlay keeps the keyboard for its shortcuts
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

}  // namespace

CaptureToolbar::CaptureToolbar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    close_ = makeButton(this, xmark(), {}, QStringLiteral("Close (ESC)"));
    copy_ = makeButton(this, dashedSquares(), {}, QStringLiteral("Save to clipboard (Ctrl+C)"));
    send_ = makeButton(this, sparkles(), QStringLiteral("AI Capture"), QStringLiteral("Ask AI to capture (Enter)"));
    send_->setObjectName(QStringLiteral("send"));
    setStyleSheet(QStringLiteral(
        "QToolButton { color: %1; background: transparent; border: none; border-radius: 14px; padding: 6px; font-weight: bold; }"
        "QToolButton:hover { background: rgba(255,255,255,0.10); }"
        "QToolButton:pressed { background: rgba(255,255,255,0.20); }"
        "QToolButton#send { color: white; background: %2; padding: 6px 12px; }"
        "QToolButton#send:hover { background: %3; }"
        "QToolButton#send:pressed { background: %4; }")
                      .arg(kForeground.name(), kAccent.name(), kAccent.lighter(110).name(), kAccent.darker(115).name()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addStretch(1);  // a capsule wider than its buttons keeps them at its trailing end
    row->addWidget(close_);
    row->addWidget(copy_);
    row->addWidget(send_);
    setMinimumWidth(300);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    connect(close_, &QToolButton::clicked, this, &CaptureToolbar::closeClicked);
    connect(copy_, &QToolButton::clicked, this, &CaptureToolbar::copyClicked);
    connect(send_, &QToolButton::clicked, this, &CaptureToolbar::sendClicked);
}

void CaptureToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = kWindowBackground;
    background.setAlphaF(0.75);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

}  // namespace nuvlo::capture
