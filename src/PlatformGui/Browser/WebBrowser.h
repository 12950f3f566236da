#pragma once

class QUrl;

namespace nuvlo::platformgui {

// Opens an http or https page in the user's web browser (the desktop's choice, through
// QDesktopServices). Every other scheme is refused, so no file, script or application URL is
// ever handed to the desktop from here. Returns whether the desktop took the page.
bool openInBrowser(const QUrl& url);

}  // namespace nuvlo::platformgui
