#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdlib>

#include "NuvloStore/Store/NetworkReturnWatcher.h"
#include "support/RunTask.h"

namespace {

using nuvlo::store::NetworkReturnWatcher;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;
using namespace std::chrono_literals;

// A stand-in for logind on the private session bus: it owns logind's name and sends its
// PrepareForSleep signal.
class FakeLogind {
public:
    FakeLogind() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"))) {
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind() {
        bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }
    bool registered() const { return registered_; }
    void prepareForSleep(bool sleeping) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

TEST(NetworkReturnWatcher, AResumeIsToldAndGoingToSleepIsNot) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no session bus (run scripts/with-test-services)";
    FakeLogind logind;
    ASSERT_TRUE(logind.registered());
    int returned = 0;
    NetworkReturnWatcher watcher(QDBusConnection::sessionBus(), [&] { ++returned; });
    spin(100ms);  // the match rule reaches the bus

    logind.prepareForSleep(true);
    spin(200ms);
    EXPECT_EQ(returned, 0);
    logind.prepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return returned == 1; }));
}

}  // namespace
