#pragma once

// The sign-in an earlier run of the program leaves in the keyring, left there by the store
// itself, so the real program started next finds Alice signed in (or finds nothing).

#include <QTemporaryDir>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace nuvlo::testing {

// Signs Alice in against the local service, or signs her in and out again so that no sign-in is
// kept; false when the store's work did not end in time.
inline bool keepSignIn(bool signedIn = true) {
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.path().toStdString());
    const auto services = localServices();
    store::NuvloStore store(localRepository(services), services, store::NuvloStore::Settings{&defaults});
    runTask(store.loginViaPassword(kAliceEmail, kAlicePassword));
    runTask(store.loadUserInfo());
    if (!signedIn) store.logout(false);
    return waitUntil([&] { return !store.hasRunningTasks(); });
}

}  // namespace nuvlo::testing
