#pragma once

// The application's own pictures, compiled in as resources.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace nuvlo::capture {

// applicationMark is the picture of the installed theme icon, the one the desktop entry names.
enum class Artwork { appIcon, applicationMark, onboardingCover, captureGuide, screenSymbol, notificationSymbol, personSymbol };

// The resource path of a picture (":/artwork/...svg").
QString artworkPath(Artwork artwork);
// The picture drawn at `size` device-independent pixels for the screen's pixel ratio.
QPixmap artworkPixmap(Artwork artwork, QSize size, qreal devicePixelRatio = 1);
QIcon artworkIcon(Artwork artwork);
// The application's mark for its windows' icon. Nothing is drawn until a size is asked for (the
// program sets it while starting, before its tray icon shows), and each size is drawn for itself.
QIcon applicationMarkIcon();

}  // namespace nuvlo::capture
