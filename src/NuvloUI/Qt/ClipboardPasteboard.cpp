#include "NuvloUI/Qt/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace nuvlo::ui {

void ClipboardPasteboard::copy(std::string_view text) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                          QClipboard::Clipboard);
}

void ClipboardPasteboard::install() { orvane::PasteboardHelper::setShared(std::make_shared<ClipboardPasteboard>()); }

}  // namespace nuvlo::ui
