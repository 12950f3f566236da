#pragma once

// The services of one run, made once by the composition root (the application's main, or a test
// fixture) and passed to whatever needs them. Nothing below reaches for a process-wide instance;
// the few types that keep a shared() accessor forward it to what installShared() installs.

#include <memory>

namespace orvane::essentials {
class HapticsCenter;
class PasteboardHelper;
}  // namespace orvane::essentials

namespace orvane::web {
class KeychainHelper;
class URLSession;
}  // namespace orvane::web

namespace nuvlo::aws {
class NuvloAWSProvider;
}

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::store {

class NuvloAuthMiddleware;

struct Services {
    std::shared_ptr<orvane::web::URLSession> urlSession;
    std::shared_ptr<orvane::web::KeychainHelper> keychain;
    std::shared_ptr<NuvloAuthMiddleware> authMiddleware;
    std::shared_ptr<aws::NuvloAWSProvider> objectStorage;
    // The clipboard lives in the GUI layer: the application supplies it; null without a GUI.
    std::shared_ptr<orvane::essentials::PasteboardHelper> pasteboard;
    std::shared_ptr<orvane::essentials::HapticsCenter> haptics;
    // The user's settings; the standard store when not given.
    std::shared_ptr<platform::UserDefaults> userDefaults;
};

// Fills in every service `given` lacks, in dependency order, with the deployment's settings: a
// URL session with the verified TLS configuration, the Secret Service keychain, an auth
// middleware over that keychain (signed out), the object-storage provider of the environment, the
// haptics center and the standard user defaults. Services already given are kept, so a fixture
// swaps in what it needs. Call on the thread that will use the session.
Services makeServices(Services given = {});

// Installs the services as the instances behind the shared() accessors (keychain helper, auth
// middleware, object-storage provider, pasteboard, haptics) while it lives; they are uninstalled
// when it ends, before the application object goes, so no network service outlives it.
class SharedServicesInstallation {
public:
    explicit SharedServicesInstallation(const Services& services);
    ~SharedServicesInstallation();
    SharedServicesInstallation(const SharedServicesInstallation&) = delete;
    SharedServicesInstallation& operator=(const SharedServicesInstallation&) = delete;
};

}  // namespace nuvlo::store
