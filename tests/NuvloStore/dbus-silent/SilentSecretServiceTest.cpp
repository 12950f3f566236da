// The keychain and sign-out against a Secret Service that takes every call and never answers.
// A process of its own: libsecret connects to the Secret Service once per process, and this one
// is told (SECRET_SERVICE_BUS_NAME, set by the test's environment) to use the silent one.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
using orvane::web::KeychainError;
using orvane::web::KeychainHelper;

class SilentSecretService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        return true;  // taken, and never answered
    }
    int calls = 0;
};

TEST(KeychainAgainstASilentSecretService, EveryCallEndsAtItsTimeOutAndSignOutRetriesThenSaysTheTokenWasLeft) {
    const char* busName = std::getenv("SECRET_SERVICE_BUS_NAME");
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs the test session bus";
    ASSERT_NE(busName, nullptr) << "the test's environment names the silent service";
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    SilentSecretService service;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service,
                                          QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(busName)));

    // The test is its own composition root: the middleware signs out through this keychain.
    auto keychainHelper = std::make_shared<KeychainHelper>();
    auto& keychain = *keychainHelper;
    keychain.setCallTimeout(1s);
    QElapsedTimer elapsed;
    elapsed.start();
    // A read that hangs, and a delete queued behind it.
    auto read = keychain.read(std::string("svc"), std::string("acct"));
    auto removal = keychain.deleteItem("svc", "acct");
    EXPECT_THROW(runTask(std::move(read)), KeychainError);
    EXPECT_THROW(runTask(std::move(removal)), KeychainError);
    EXPECT_LT(elapsed.elapsed(), 6000);
    EXPECT_GT(service.calls, 0) << "the calls never reached the silent service";

    nuvlo::store::NuvloAuthMiddleware middleware(keychainHelper);
    middleware.setToken("t-1");
    const int callsBefore = service.calls;
    try {
        runTask(middleware.clearAuthInfo());
        ADD_FAILURE() << "sign-out reported success while the stored token could not be deleted";
    } catch (const KeychainError& error) {
        EXPECT_NE(std::string(error.what()).find("could not be removed"), std::string::npos) << error.what();
    }
    EXPECT_GE(service.calls - callsBefore, 3) << "the delete was not tried again";
    EXPECT_FALSE(middleware.token().has_value());

    // The store's sign-out forgets the token at once and shows the user that the stored one is
    // still there.
    QTemporaryDir settings;
    nuvlo::platform::UserDefaults defaults(settings.path().toStdString());
    nuvlo::store::Services services;
    services.urlSession = std::make_shared<orvane::web::URLSession>(orvane::web::defaultTLSConfiguration());
    services.keychain = keychainHelper;
    services.authMiddleware = std::make_shared<nuvlo::store::NuvloAuthMiddleware>(keychainHelper);
    // Never asked: signing out sends nothing when there is no push registration.
    nuvlo::store::NuvloWebRepository repository(services.urlSession, services.authMiddleware, "https://127.0.0.1:9", {},
                                                [] {});
    nuvlo::store::NuvloStore store(repository, services, nuvlo::store::NuvloStore::Settings{&defaults});
    services.authMiddleware->setToken("t-2");
    store.logout(false);
    EXPECT_FALSE(services.authMiddleware->token().has_value());
    EXPECT_FALSE(store.error.get().has_value());
    ASSERT_TRUE(waitUntil([&] { return !store.hasRunningTasks(); }, 20s));
    ASSERT_TRUE(store.error.get().has_value()) << "the failed delete was not reported";
    EXPECT_NE(std::string(store.error.get()->what()).find("could not be removed"), std::string::npos)
        << store.error.get()->what();
}

}  // namespace
