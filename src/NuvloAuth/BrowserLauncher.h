#pragma once

class QUrl;

namespace nuvlo::auth {

// Opens a page in the user's web browser. The application installs the desktop's own opener;
// tests install one that plays the browser.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;

    // Hands `url` to the browser; false when no browser could be asked to open it.
    virtual bool open(const QUrl& url) = 0;
};

}  // namespace nuvlo::auth
