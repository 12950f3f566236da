#pragma once

// Links in post content open in the desktop's browser, and only when they are web addresses:
// anything else a post carries (file:, javascript:, custom schemes) is never handed on.

#include <QUrl>

#include <functional>

namespace nuvlo::editor {

// The target parsed strictly, when it is an absolute http or https URL with a host.
std::optional<QUrl> openableLink(const QString& target);

// Opens the target through QDesktopServices when it is openable; returns whether it did.
bool openLink(const QString& target);

// Tests watch what would be opened instead of starting a browser; an empty opener restores
// QDesktopServices.
void setLinkOpener(std::function<void(const QUrl&)> opener);

}  // namespace nuvlo::editor
