#pragma once

// The application's own pictures, compiled in as resources.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace nuvlo::capture {

enum class Artwork { appIcon, onboardingCover, captureGuide, screenSymbol, notificationSymbol, personSymbol };

// The resource path of a picture (":/artwork/...svg").
QString artworkPath(Artwork artwork);
// The picture drawn at `size` device-independent pixels for the screen's pixel ratio.
QPixmap artworkPixmap(Artwork artwork, QSize size, qreal devicePixelRatio = 1);
QIcon artworkIcon(Artwork artwork);

}  // namespace nuvlo::capture
