#pragma once

// Layout values handed down the widget tree: the width available to a container (set by
// widthProxy), and the layout numbers of a thumbnail-to-modal presentation with its presets.

#include <QSizeF>

#include <functional>

#include "OrvaneUI/Style/Environment.h"

class QWidget;

namespace orvane::ui {

// The width offered to the nearest widthProxy around a widget; 0 outside every proxy.
struct ContainerWidthKey {
    using Value = qreal;
    static constexpr const char* name = "containerWidth";
    static Value defaultValue() { return 0; }
};

inline qreal containerWidth(const QWidget* widget) { return environment<ContainerWidthKey>(widget); }

// Wraps `content` in a container that fills the width offered to it and publishes that width
// to `content` and everything inside it: 10 before the first layout, then each new width.
// Readers that adapt to it watch onEnvironmentChange.
QWidget* widthProxy(QWidget* content, QWidget* parent = nullptr);

// 600 x 400: the aspect ratio (1.5) the presets are built around.
inline constexpr QSizeF kReferenceAspectSize{600, 400};

struct HeroConfiguration {
    qreal thumbnailScalingFactor;
    qreal verticalSeparation;
    qreal horizontalSeparation;
    QSizeF thumbnailSize;
    qreal thumbnailRadius;
    qreal modalImageHeight;
    QSizeF modalSize;
    qreal modalRadius;
    bool darkMode;
    qreal aspectRatio;  // width divided by height of the reference size, not of the thumbnail

    static const HeroConfiguration& standard();
    static const HeroConfiguration& wide();
    static const HeroConfiguration& compact();

    friend bool operator==(const HeroConfiguration&, const HeroConfiguration&) = default;
};

struct HeroConfigKey {
    using Value = HeroConfiguration;
    static constexpr const char* name = "heroConfiguration";
    static Value defaultValue() { return HeroConfiguration::standard(); }
};

struct ModalTransitionKey {
    using Value = qreal;
    static constexpr const char* name = "modalTransition";
    static Value defaultValue() { return 0; }
};

}  // namespace orvane::ui
