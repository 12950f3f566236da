#pragma once

#include <functional>

class QUrl;

namespace nuvlo::auth {

// Opens a page in the user's web browser; false when no browser could be asked to open it. A
// launcher that learns only later that no browser took the page (the desktop's opener ended with
// a failure) calls `failed` then, on a later turn of the event loop; `failed` belongs to this one
// launch and does nothing once the sign-in that made it has ended, so a launcher may call it at
// any time. The application passes the desktop's opener (platformgui::openInBrowserWatched);
// tests pass one that plays the browser.
using BrowserLauncher = std::function<bool(const QUrl& url, std::function<void()> failed)>;

}  // namespace nuvlo::auth
