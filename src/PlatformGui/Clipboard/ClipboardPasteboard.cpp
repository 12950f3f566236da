/*
 * Puts UTF-8 text on the system clipboard and registers itself as the shared pasteboard helper.
 */
#include "PlatformGui/Clipboard/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace nuvlo::platformgui {

void ClipboardPasteboard::copy(std::string_view text) {
    // A string_view need not be null-terminated, so its size is passed along.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                          QClipboard::Clipboard);
}

void ClipboardPasteboard::install() { orvane::essentials::PasteboardHelper::setShared(std::make_shared<ClipboardPasteboard>()); }

}  // namespace nuvlo::platformgui
