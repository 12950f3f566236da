#pragma once

#include <functional>

class QUrl;

namespace nuvlo::auth {

// Opens a page in the user's web browser; false when no browser could be asked to open it. The
// application passes the desktop's opener (platformgui::openInBrowser); tests pass one that
// plays the browser.
using BrowserLauncher = std::function<bool(const QUrl& url)>;

}  // namespace nuvlo::auth
