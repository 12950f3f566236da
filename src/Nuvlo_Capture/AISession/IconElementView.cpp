#include "Nuvlo_Capture/AISession/IconElementView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "NuvloUI/Qt/QtColor.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace nuvlo::capture {

const std::map<std::string, std::string>& IconElementView::defaultIconMap() {
    static const std::map<std::string, std::string> map{{"check", "checkmark"}, {"info_circle", "info.circle"}};
    return map;
}

IconElementView::Kind IconElementView::kindOf(const core::CardElement::IconElement& element,
                                              const std::map<std::string, std::string>& iconMap) {
    if (!element.args || !element.args->icon) return Kind::missingName;
    if (iconMap.contains(*element.args->icon)) return Kind::symbol;
    if (*element.args->icon == "loading") return Kind::loading;
    return Kind::nothing;
}

QWidget* IconElementView::make(const core::CardElement::IconElement& element,
                               const std::map<std::string, std::string>& iconMap, QWidget* parent) {
    switch (kindOf(element, iconMap)) {
        case Kind::missingName: {
            auto* label = new QLabel(QStringLiteral("[Icon ]"), parent);
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case Kind::symbol:
            return new SymbolView(iconMap.at(*element.args->icon), element.args->color, parent);
        case Kind::loading: {
            auto* box = new QWidget(parent);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 2, 0);
            auto* spinner = new orvane::ui::CircularProgressView(box);
            spinner->size(14).lineWidth(2);
            spinner->setObjectName("loadingIndicator");
            layout->addWidget(spinner);
            box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            return box;
        }
        case Kind::nothing:
            break;
    }
    return nullptr;
}

SymbolView::SymbolView(std::string symbol, std::optional<std::string> colorName, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colorName_(std::move(colorName)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor SymbolView::tint() const {
    if (!colorName_) return palette().color(QPalette::WindowText);
    return ui::toQColor(ui::foregroundColor(*colorName_, ui::appearanceOf(palette())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tint();
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (symbol_ == "checkmark") {
        QPainterPath path;
        path.moveTo(box.left(), box.center().y());
        path.lineTo(box.left() + box.width() * 0.38, box.bottom() - box.height() * 0.15);
        path.lineTo(box.right(), box.top() + box.height() * 0.15);
        painter.drawPath(path);
    } else {
        painter.drawEllipse(box);
        const double x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + box.height() * 0.45), QPointF(x, box.bottom() - box.height() * 0.22));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(x, box.top() + box.height() * 0.27), 1.1, 1.1);
    }
}

}  // namespace nuvlo::capture
