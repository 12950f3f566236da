#include "OrvaneUI/Layout/Responsive.h"

#include <QVBoxLayout>

#include <memory>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Layout/SizeReaders.h"

namespace orvane::ui {

QString rawValue(UISizeClass sizeClass) {
    return sizeClass == UISizeClass::compact ? QStringLiteral("compact") : QStringLiteral("regular");
}

std::optional<UISizeClass> uiSizeClassFromRawValue(const QString& raw) {
    for (const UISizeClass sizeClass : kAllUISizeClasses) {
        if (rawValue(sizeClass) == raw) return sizeClass;
    }
    return std::nullopt;
}

bool ResponsiveRule::isValid() const { return compact >= 0 && regular >= compact; }

std::optional<UISizeClass> ResponsiveRule::sizeClass(qreal width) const {
    // `compact >= 0` is false for NaN too.
    if (!(compact >= 0)) return std::nullopt;
    if (width >= 0 && width < compact) return UISizeClass::compact;
    if (!(regular >= compact)) return std::nullopt;
    return UISizeClass::regular;
}

ResponsiveRule& ResponsiveRule::shared() {
    static ResponsiveRule rule{500, 1200};
    return rule;
}

QWidget* responsive(QWidget* content, QWidget* parent) {
    // Widths change far more often than classes: only a new class is published.
    auto published = std::make_shared<std::optional<UISizeClass>>();
    return new SingleAxisGeometryReader(
        Qt::Horizontal, Qt::AlignCenter, content,
        [content, published](qreal width) {
            const ResponsiveRule rule = ResponsiveRule::shared();
            const std::optional<UISizeClass> sizeClass = rule.sizeClass(width);
            if (!sizeClass) {
                nuvlo::runtime::logger("Responsive")
                    ->warn("Width rule ({}, {}) is not valid: the width class is left as it was", rule.compact,
                           rule.regular);
                return;
            }
            if (*published == sizeClass) return;
            *published = sizeClass;
            setEnvironment<UISizeClassKey>(content, *sizeClass);
        },
        parent);
}

ResponsiveView::ResponsiveView(Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), uiSize_(uiSizeClass(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
    onEnvironmentChange(this, [this] {
        const UISizeClass now = uiSizeClass(this);
        if (now == uiSize_) return;
        uiSize_ = now;
        rebuild();
    });
}

void ResponsiveView::rebuild() {
    QWidget* next = content_ ? content_(uiSize_) : nullptr;
    if (current_ != nullptr) {
        layout()->removeWidget(current_);
        delete current_;
    }
    current_ = next;
    if (current_ != nullptr) layout()->addWidget(current_);
}

Responsive::Responsive(ResponsiveView::Content content, QWidget* parent)
    : QWidget(parent), view_(new ResponsiveView(std::move(content))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(responsive(view_));
}

std::vector<QRect> responsiveRowPlacement(QPoint origin, const std::vector<QSize>& idealSizes) {
    std::vector<QRect> placed;
    placed.reserve(idealSizes.size());
    int x = origin.x();
    for (const QSize& size : idealSizes) {
        placed.emplace_back(QPoint(x, origin.y()), size);
        x += size.width();
    }
    return placed;
}

ResponsiveHStack::ResponsiveHStack(ResponsiveRule rule, QWidget* parent) : QLayout(parent), rule_(rule) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ResponsiveHStack::~ResponsiveHStack() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ResponsiveHStack::addItem(QLayoutItem* item) { items_.append(item); }
QLayoutItem* ResponsiveHStack::itemAt(int index) const { return items_.value(index); }
QLayoutItem* ResponsiveHStack::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
int ResponsiveHStack::count() const { return static_cast<int>(items_.size()); }

// It takes the space offered and asks for none: for no proposal at all that is 0 by 0.
QSize ResponsiveHStack::sizeHint() const { return {0, 0}; }
QSize ResponsiveHStack::minimumSize() const { return {0, 0}; }
Qt::Orientations ResponsiveHStack::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

void ResponsiveHStack::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QSize> ideals;
    ideals.reserve(static_cast<std::size_t>(items_.size()));
    for (QLayoutItem* item : items_) ideals.push_back(item->sizeHint());
    const std::vector<QRect> placed = responsiveRowPlacement(rect.marginsRemoved(contentsMargins()).topLeft(), ideals);
    for (qsizetype i = 0; i < items_.size(); ++i) items_[i]->setGeometry(placed[static_cast<std::size_t>(i)]);
}

}  // namespace orvane::ui
