#include "PlatformGui/Clipboard/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nuvlo::platformgui {

void QtClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); }

bool QtClipboard::setPNG(const QByteArray& png) {
    // Only the encoded bytes: image data would make Qt decode the PNG on the main thread and hold
    // the decoded pixels (4 bytes a pixel) for as long as the clipboard is ours. Programs asking
    // for image/png get these bytes as they are.
    auto* data = new QMimeData();
    data->setData(QStringLiteral("image/png"), png);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Where the session has a clipboard owner (X11, Wayland) taking it means owning it; elsewhere
    // the data read back is the proof.
    if (clipboard->ownsClipboard()) return true;
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    return held && held->data(QStringLiteral("image/png")) == png;
}

}  // namespace nuvlo::platformgui
