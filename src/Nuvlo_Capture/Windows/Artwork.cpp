#include "Nuvlo_Capture/Windows/Artwork.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in the static library; registering them once keeps the linker from
// dropping them.
static void initArtworkResources() { Q_INIT_RESOURCE(artwork); }

namespace nuvlo::capture {

namespace {

void ensureResources() {
    static const bool registered = [] {
        initArtworkResources();
        return true;
    }();
    (void)registered;
}

}  // namespace

QString artworkPath(Artwork artwork) {
    switch (artwork) {
        case Artwork::appIcon: return QStringLiteral(":/artwork/app-icon.svg");
        case Artwork::applicationMark: return QStringLiteral(":/artwork/application-mark.svg");
        case Artwork::onboardingCover: return QStringLiteral(":/artwork/onboarding-cover.svg");
        case Artwork::captureGuide: return QStringLiteral(":/artwork/capture-guide.svg");
        case Artwork::screenSymbol: return QStringLiteral(":/artwork/screen-symbol.svg");
        case Artwork::notificationSymbol: return QStringLiteral(":/artwork/notification-symbol.svg");
        case Artwork::personSymbol: return QStringLiteral(":/artwork/person-symbol.svg");
    }
    return {};
}

QPixmap artworkPixmap(Artwork artwork, QSize size, qreal devicePixelRatio) {
    ensureResources();
    QSvgRenderer renderer(artworkPath(artwork));
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (!renderer.isValid()) return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon artworkIcon(Artwork artwork) {
    QIcon icon;
    // The drawing is shown as it is on a selected row too: the style's tint of a selected icon
    // would wash its colours into the highlight and leave the row without its symbol.
    for (const int side : {16, 32, 64, 128, 256}) {
        const QPixmap pixmap = artworkPixmap(artwork, QSize(side, side));
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

QIcon applicationMarkIcon() {
    ensureResources();
    // A drawing's icon engine keeps the drawing and renders it per size on request.
    return QIcon(artworkPath(Artwork::applicationMark));
}

}  // namespace nuvlo::capture
