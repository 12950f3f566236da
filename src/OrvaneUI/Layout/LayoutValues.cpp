#include "OrvaneUI/Layout/LayoutValues.h"

#include <algorithm>

#include "OrvaneUI/Layout/SizeReaders.h"

namespace orvane::ui {

namespace {

constexpr qreal kAspect = kReferenceAspectSize.width() / kReferenceAspectSize.height();

HeroConfiguration makePreset(qreal scaling, qreal separation, QSizeF thumbnail, qreal thumbnailRadius,
                             QSizeF modal, qreal modalRadius) {
    return {scaling, separation, separation, thumbnail, thumbnailRadius, 400, modal, modalRadius, true, kAspect};
}

}  // namespace

const HeroConfiguration& HeroConfiguration::standard() {
    static const HeroConfiguration preset = [] {
        const qreal f = std::max<qreal>(1, kAspect);
        return makePreset(std::min(6 * f, std::max(kAspect, f)), 30, {350, 350}, 15, {600, 400}, 15);
    }();
    return preset;
}

const HeroConfiguration& HeroConfiguration::wide() {
    static const HeroConfiguration preset = [] {
        const qreal f = std::max<qreal>(1, kAspect / 3.5);
        return makePreset(std::min(6 * f, std::max<qreal>(f, 1.5)), 20, {700, 200}, 12, {600, 800}, 20);
    }();
    return preset;
}

const HeroConfiguration& HeroConfiguration::compact() {
    static const HeroConfiguration preset = [] {
        const qreal f = std::max<qreal>(1, kAspect);
        return makePreset(std::min(6 * f, std::max<qreal>(f, 1.5)), 0, {280, 280}, 0, {600, 700}, 20);
    }();
    return preset;
}

QWidget* widthProxy(QWidget* content, QWidget* parent) {
    return new SingleAxisGeometryReader(
        Qt::Horizontal, Qt::AlignCenter, content,
        [content](qreal width) { setEnvironment<ContainerWidthKey>(content, width); }, parent);
}

}  // namespace orvane::ui
