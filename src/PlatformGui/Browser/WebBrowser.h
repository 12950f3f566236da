#pragma once

#include <functional>

class QUrl;

namespace nuvlo::platformgui {

// Opens an http or https page in the user's web browser (the desktop's choice, through
// QDesktopServices). Every other scheme is refused, so no file, script or application URL is
// ever handed to the desktop from here. Returns whether the desktop took the page.
bool openInBrowser(const QUrl& url);

// The same for a page the user then waits on (the sign-in): where the desktop's opener xdg-open
// is installed it is run and watched, and `failed` is called on a later turn when it ends with
// a failure (no browser took the page), which a started process alone does not tell.
bool openInBrowserWatched(const QUrl& url, std::function<void()> failed);

}  // namespace nuvlo::platformgui
