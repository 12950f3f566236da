#include "NuvloStore/Services.h"

#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "OrvaneEssentials/HapticsCenter.h"
#include "OrvaneEssentials/PasteboardHelper.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::store {

Services makeServices(Services given) {
    Services services = std::move(given);
    if (!services.urlSession) {
        services.urlSession = std::make_shared<orvane::web::URLSession>(std::function<QSslConfiguration()>(&orvane::web::defaultTLSConfiguration));
    }
    if (!services.keychain) services.keychain = std::make_shared<orvane::web::KeychainHelper>();
    if (!services.authMiddleware) services.authMiddleware = std::make_shared<NuvloAuthMiddleware>(services.keychain);
    if (!services.objectStorage) {
        services.objectStorage = std::make_shared<aws::NuvloAWSProvider>(aws::NuvloAWSProvider::Options{});
    }
    if (!services.haptics) services.haptics = std::make_shared<orvane::essentials::HapticsCenter>();
    if (!services.userDefaults) {
        // The process-wide store stays where it is; the services only lend it.
        services.userDefaults = std::shared_ptr<platform::UserDefaults>(&platform::UserDefaults::standard(),
                                                                        [](platform::UserDefaults*) {});
    }
    return services;
}

SharedServicesInstallation::SharedServicesInstallation(const Services& services) {
    orvane::web::KeychainHelper::setShared(services.keychain);
    NuvloAuthMiddleware::setShared(services.authMiddleware);
    aws::NuvloAWSProvider::setShared(services.objectStorage);
    orvane::essentials::PasteboardHelper::setShared(services.pasteboard);
    orvane::essentials::HapticsCenter::setShared(services.haptics);
}

SharedServicesInstallation::~SharedServicesInstallation() {
    orvane::web::KeychainHelper::setShared(nullptr);
    NuvloAuthMiddleware::setShared(nullptr);
    aws::NuvloAWSProvider::setShared(nullptr);
    orvane::essentials::PasteboardHelper::setShared(nullptr);
    orvane::essentials::HapticsCenter::setShared(nullptr);
}

}  // namespace nuvlo::store
