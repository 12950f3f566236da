#include "Nuvlo_Capture/Updates/UpdateMenuItem.h"

#include "Nuvlo_Capture/Updates/UpdateChecker.h"

namespace nuvlo::capture {

UpdateMenuItem::UpdateMenuItem(UpdateChecker& checker)
    : checker_(checker), subscription_(checker.applicationWillShowUpdate.subscribe([this] {
          showingUpdates.set(!checker_.shouldReinstallToUpdate.get());
      })) {}

void UpdateMenuItem::activate() { checker_.checkForUpdates(); }

}  // namespace nuvlo::capture
