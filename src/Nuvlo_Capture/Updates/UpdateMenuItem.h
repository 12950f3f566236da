#pragma once

// The tray menu's update item, for the menu to show: it appears when a check the user did not
// ask for found an update ("ApplicationWillShowUpdate"), unless this installation must be
// reinstalled instead; choosing it checks again as the user and opens the download page.

#include <string_view>

#include "NuvloRuntime/Published.h"

namespace nuvlo::capture {

class UpdateChecker;

class UpdateMenuItem {
public:
    static constexpr std::string_view kTitle = "A new version is available: update now";

    explicit UpdateMenuItem(UpdateChecker& checker);

    // Whether the menu shows the item (followed by a separator). Stays once shown, for the life
    // of the menu.
    runtime::Published<bool> showingUpdates{false};

    void activate();

private:
    UpdateChecker& checker_;
    runtime::Subscription subscription_;
};

}  // namespace nuvlo::capture
