#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "NuvloCore/Identifier.h"
#include "NuvloRuntime/Logging.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "support/CapturingSink.h"
#include "support/RunTask.h"

namespace {

using nuvlo::testing::CapturingSink;
using nuvlo::testing::runTask;
using orvane::web::KeychainError;
using orvane::web::KeychainHelper;

struct Profile {
    std::string name;
    std::optional<std::string> token;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("name", &Profile::name), optional("token", &Profile::token)};
    }
};

class Keychain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sink = std::make_shared<CapturingSink>();
        nuvlo::runtime::addLogSink(sink);
    }
    static void TearDownTestSuite() { nuvlo::runtime::removeLogSink(sink); }

    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "no session bus: the keychain tests need the private bus with its keyring (run scripts/test)";
        sink->clear();
    }

    // A service name of this test alone, so runs never see each other's items.
    const std::string service = "test.nuvlo." + nuvlo::core::makeUUIDString();
    KeychainHelper keychain;
    static inline std::shared_ptr<CapturingSink> sink;

    std::vector<std::string> texts(spdlog::level::level_enum level) {
        std::vector<std::string> found;
        for (const auto& record : sink->records()) {
            if (record.logger == "KeychainHelper" && record.level == level) found.push_back(record.text);
        }
        return found;
    }
};

TEST_F(Keychain, SavingTwiceKeepsOneItemWithTheSecondValue) {
    runTask(keychain.save("first", service, "account"));
    EXPECT_TRUE(texts(spdlog::level::err).empty());
    runTask(keychain.save(std::string("second\0bytes", 12), service, "account"));
    EXPECT_EQ(runTask(keychain.read(service, "account")), std::string("second\0bytes", 12));
    // Saving over an item is a save like any other: no error.
    EXPECT_TRUE(texts(spdlog::level::err).empty());
    runTask(keychain.deleteItem(service, "account"));
}

TEST_F(Keychain, TypedReadsAndWhatTheyLog) {
    runTask(keychain.saveValue(Profile{"Ann", std::string("t-1")}, service, "typed"));
    const auto profile = runTask(keychain.read<Profile>(service, "typed"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "Ann");
    EXPECT_EQ(profile->token, "t-1");

    runTask(keychain.deleteItem(service, "typed"));
    EXPECT_EQ(texts(spdlog::level::info),
              std::vector<std::string>{"Delete security item, service: " + service + ", account: typed, status: 0"});
    // No item (a user who never signed in): nothing, and no error.
    EXPECT_FALSE(runTask(keychain.read<Profile>(service, "typed")));
    EXPECT_TRUE(texts(spdlog::level::err).empty());

    // Bytes that are no JSON of the type: nothing, and the loss is reported.
    sink->clear();
    runTask(keychain.save("not json", service, "raw"));
    EXPECT_FALSE(runTask(keychain.read<Profile>(service, "raw")));
    EXPECT_EQ(texts(spdlog::level::err),
              std::vector<std::string>{"The stored item of service(" + service + ") cannot be read back; it is ignored"});
    sink->clear();
    EXPECT_FALSE(runTask(keychain.read(service, "missing")));
    EXPECT_TRUE(sink->records().empty()) << "a plain read of a missing item logs nothing";

    runTask(keychain.deleteItem(service, "missing"));
    EXPECT_EQ(texts(spdlog::level::info),
              std::vector<std::string>{"Delete security item, service: " + service + ", account: missing, status: -25300"});
    runTask(keychain.deleteItem(service, "raw"));
}

TEST_F(Keychain, AccountsAreIndependent) {
    runTask(keychain.save("a", service, "one"));
    runTask(keychain.save("b", service, "two"));
    runTask(keychain.deleteItem(service, "one"));
    EXPECT_FALSE(runTask(keychain.read(service, "one")));
    EXPECT_EQ(runTask(keychain.read(service, "two")), "b");
    runTask(keychain.deleteItem(service, "two"));
}

// A sign-out's delete and the next sign-in's save, issued back to back without waiting, reach
// the store in that order.
TEST_F(Keychain, CallsRunInTheOrderTheyAreIssued) {
    for (int round = 0; round < 5; ++round) {
        auto first = keychain.save("old", service, "order");
        auto clear = keychain.deleteItem(service, "order");
        auto signIn = keychain.save("new-" + std::to_string(round), service, "order");
        runTask(std::move(first));
        runTask(std::move(clear));
        runTask(std::move(signIn));
        EXPECT_EQ(runTask(keychain.read(service, "order")), "new-" + std::to_string(round));

        auto save = keychain.save("again", service, "order");
        auto signOut = keychain.deleteItem(service, "order");
        runTask(std::move(save));
        runTask(std::move(signOut));
        EXPECT_FALSE(runTask(keychain.read(service, "order")));
    }
}

// Without a Secret Service the helper fails; it never writes the secret anywhere else. The
// secret-store library keeps its first bus connection for the life of the process, so this runs
// in a process of its own: the test binary again, with only the case below, on a bus that has no
// Secret Service and can start none.
TEST(KeychainWithoutSecretService, FailsWithTheHelpersError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(("<busconfig><type>session</type><listen>unix:dir=" + dir.path().toStdString() +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .c_str());
    config.close();
    QProcess bus;
    bus.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine().trimmed());

    QProcess isolated;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    environment.insert("NUVLO_KEYCHAIN_ISOLATED", "1");
    isolated.setProcessEnvironment(environment);
    isolated.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeychainIsolated.*"});
    ASSERT_TRUE(isolated.waitForFinished(60000));
    const std::string output = isolated.readAllStandardOutput().toStdString();
    EXPECT_EQ(isolated.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the isolated case did not run:\n" << output;
    bus.terminate();
    bus.waitForFinished();
}

// Exists only inside the process that the test above starts (registered below).
void everyCallFailsAsUnavailable() {
    auto expectUnavailable = [](QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "no error";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.status(), KeychainHelper::notAvailable) << error.what();
        }
    };
    KeychainHelper keychain;
    expectUnavailable(keychain.save("secret", "test.nuvlo.none", "a"));
    expectUnavailable([](KeychainHelper& helper) -> QCoro::Task<void> {
        co_await helper.read("test.nuvlo.none", "a");
    }(keychain));
    expectUnavailable(keychain.deleteItem("test.nuvlo.none", "a"));
}

class KeychainIsolated : public ::testing::Test {};

const bool isolatedCaseRegistered = [] {
    if (qEnvironmentVariableIsEmpty("NUVLO_KEYCHAIN_ISOLATED")) return false;
    ::testing::RegisterTest("KeychainIsolated", "EveryCallFailsAsUnavailable", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> KeychainIsolated* {
                                struct Case final : KeychainIsolated {
                                    void TestBody() override { everyCallFailsAsUnavailable(); }
                                };
                                return new Case;
                            });
    return true;
}();

}  // namespace
