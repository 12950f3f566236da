#pragma once

#include "NuvloAuth/BrowserLauncher.h"

namespace nuvlo::auth {

// Opens pages with the desktop's `xdg-open`, which picks the user's browser. The address is
// passed as one argument of the program, never through a shell.
class XdgOpenLauncher final : public BrowserLauncher {
public:
    bool open(const QUrl& url) override;
};

}  // namespace nuvlo::auth
