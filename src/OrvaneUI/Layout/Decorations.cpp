/*
 * Decorates existing widgets with extra widgets laid over, under or beside them, so the decorated
 * widget needs no paint code of its own. Event filters on the target keep these extras in place,
 * and return false so that the target still handles its events. CapsuleTag works the other way
 * round: it wraps its content in a layout and paints behind it.
 */
#include "OrvaneUI/Layout/Decorations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {

// A child that covers its parent and repaints with it.
class Overlay : public QWidget {
public:
    // The geometry is set here because the filter sees only later resizes. raise() lifts the
    // overlay above the children the target has now; one added later is stacked above it.
    explicit Overlay(QWidget* target) : QWidget(target) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(target->rect());
        target->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

class BorderOverlay final : public Overlay {
public:
    BorderOverlay(QWidget* target, qreal width, std::vector<Edge> edges, const QColor& color)
        : Overlay(target), width_(width), edges_(std::move(edges)), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Worked out at each paint from the current size and layout direction. The strips are
        // filled one after the other, so a translucent colour comes out denser where two cross.
        for (const QRectF& strip :
             edgeBorderRects(QRectF(rect()), width_, edges_, layoutDirection() == Qt::RightToLeft)) {
            painter.fillRect(strip, color_);
        }
    }

private:
    qreal width_;
    std::vector<Edge> edges_;
    QColor color_;
};

class DotBadge final : public QWidget {
public:
    explicit DotBadge(QWidget* target) : QWidget(target->parentWidget()), target_(target) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(kDotBadgeSize, kDotBadgeSize);
        target->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The dot's position is in the coordinates of the target's parent, so unlike a child
        // overlay it must follow moves as well as resizes.
        if (watched == target_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    void place() {
        const QRect frame = target_->geometry();
        const bool rtl = target_->layoutDirection() == Qt::RightToLeft;
        // left + width is used because QRect::right() is one less. A target at x = 100, y = 20 and
        // 50 wide has its corner at 150, so the dot goes to (146, 16); right to left the corner is
        // at 100 and the dot goes to (96, 16).
        const int cornerX = rtl ? frame.left() : frame.left() + frame.width();
        move(cornerX - kDotBadgeSize / 2, frame.top() - kDotBadgeSize / 2);
        raise();
    }

    QWidget* target_;
};

}  // namespace

std::vector<QRectF> edgeBorderRects(const QRectF& bounds, qreal width, const std::vector<Edge>& edges,
                                    bool rightToLeft) {
    std::vector<QRectF> strips;
    for (Edge edge : edges) {
        // `edge` is a copy, so the swap leaves the caller's list as it was.
        if (rightToLeft && (edge == Edge::leading || edge == Edge::trailing)) {
            edge = edge == Edge::leading ? Edge::trailing : Edge::leading;
        }
        switch (edge) {
        case Edge::top: strips.emplace_back(bounds.left(), bounds.top(), bounds.width(), width); break;
        case Edge::leading: strips.emplace_back(bounds.left(), bounds.top(), width, bounds.height()); break;
        // QRectF::bottom() is top plus height, with nothing taken off: in bounds 100 high from 0,
        // a strip 2 thick starts at 98.
        case Edge::bottom: strips.emplace_back(bounds.left(), bounds.bottom() - width, bounds.width(), width); break;
        case Edge::trailing: strips.emplace_back(bounds.right() - width, bounds.top(), width, bounds.height()); break;
        }
    }
    return strips;
}

// Each call lays one more overlay over the widget; an earlier border stays.
QWidget* border(QWidget* widget, qreal width, const std::vector<Edge>& edges, const QColor& color) {
    return new BorderOverlay(widget, width, edges, color);
}

VisualEffectBackground::VisualEffectBackground(int material, int blendingMode, bool isEmphasized, QWidget* parent)
    : QWidget(parent), material_(material), blendingMode_(blendingMode), isEmphasized_(isEmphasized) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VisualEffectBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), windowBackgroundColor());
}

VisualEffectBackground* visualEffectBackground(QWidget* widget, int material, int blendingMode, bool isEmphasized) {
    auto* background = new VisualEffectBackground(material, blendingMode, isEmphasized, widget);
    // Behind every other child, covering the widget.
    class Follower final : public QObject {
    public:
        // Owned by the background, so the filter ends with it. It is installed on the target
        // alone, a QWidget, which the cast below relies on.
        Follower(QWidget* target, QWidget* background) : QObject(background), background_(background) {
            target->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize) background_->setGeometry(static_cast<QWidget*>(watched)->rect());
            return false;
        }

    private:
        QWidget* background_;
    };
    new Follower(widget, background);
    background->setGeometry(widget->rect());
    // Children added later are stacked above it, so lowering it once is enough while nothing else
    // is lowered.
    background->lower();
    background->show();
    return background;
}

QWidget* dotBadge(QWidget* widget, bool shown) {
    // A top-level widget has no parent to hold the dot, so callers must be ready for null.
    if (widget->parentWidget() == nullptr) return nullptr;
    auto* dot = new DotBadge(widget);
    dot->setVisible(shown);
    return dot;
}

CapsuleTag::CapsuleTag(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(content_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setForegroundColor(content_, accentColor());
}

CapsuleTag::CapsuleTag(const QString& text, QWidget* parent) : CapsuleTag(makePlainLabel(text), parent) {}

void CapsuleTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Half the shorter side makes the ends half circles: a tag of 60 by 20 gets a radius of 10.
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, withOpacity(accentColor(), 0.2));
}

void accessibilityIdentifier(QWidget* widget, const AccessibilityRepresentation& representation) {
    // This replaces the object name the widget had, so a style sheet or findChild() using the old
    // one no longer matches.
    widget->setObjectName(QString::fromStdString(representation.identifierText()));
}

}  // namespace orvane::ui
