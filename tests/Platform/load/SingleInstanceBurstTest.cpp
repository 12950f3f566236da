// Many later starts of the program at once on a machine that is busy: every one of them must hand
// its arguments to the running instance. A sign-in callback the browser opens while the machine
// compiles, or a burst of "Open With" starts, is lost otherwise.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NuvloCore/Coding/JSONCoding.h"
#include "Platform/LocalSocket/InstanceMessage.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::platform::InstanceMessage;
using nuvlo::testing::waitUntil;

constexpr int kStarts = 50;
constexpr int kBusyProcesses = 50;  // the machine's load while the starts run
// What the program's main thread does with each request (it opens a window, say): while it is
// at that, the next starts' connections pile up unread.
constexpr int kWorkPerMessageMilliseconds = 10;

// Processes that only spin, for as long as the test holds them. They end with the test, even
// when it crashes.
class BusyMachine {
public:
    explicit BusyMachine(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;) __asm__ volatile("");  // a loop the compiler keeps
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~BusyMachine() {
        for (const pid_t child : children_) ::kill(child, SIGKILL);
        for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
    }
    std::size_t size() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

TEST(SingleInstanceBurst, FiftyStartsAtOnceOnABusyMachineAllHandTheirArgumentsOver) {
    // Everything this test starts runs at the lowest priority: the busy processes load the
    // starts and the instance as much as they would at equal priority, without taking the
    // machine from anyone else.
    ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 19), 0);
    QTemporaryDir temporary;
    const QString directory = temporary.path() + QStringLiteral("/instance");

    QProcess instance;
    std::string instanceOutput;
    QObject::connect(&instance, &QProcess::readyReadStandardOutput,
                     [&] { instanceOutput += instance.readAllStandardOutput().toStdString(); });
    instance.start(QStringLiteral(NUVLO_INSTANCE_STUB),
                   {"--dir", directory, "--busy-ms", QString::number(kWorkPerMessageMilliseconds)});
    ASSERT_TRUE(waitUntil([&] { return instanceOutput.find("ready ") != std::string::npos; }));

    const BusyMachine busy(kBusyProcesses);
    ASSERT_EQ(busy.size(), static_cast<std::size_t>(kBusyProcesses));

    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        auto start = std::make_unique<QProcess>();
        start->start(QStringLiteral(NUVLO_INSTANCE_STUB), {"--dir", directory, "--", QStringLiteral("start-%1").arg(i)});
        starts.push_back(std::move(start));
    }
    const auto allEnded = [&] {
        for (const auto& start : starts) {
            if (start->state() != QProcess::NotRunning) return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(allEnded, 45s));

    int handedOver = 0;
    std::vector<std::string> failures;
    for (const auto& start : starts) {
        if (start->state() != QProcess::NotRunning) {
            start->kill();
            start->waitForFinished();
            failures.push_back("still running");
        } else if (start->exitStatus() == QProcess::NormalExit && start->exitCode() == 0) {
            ++handedOver;
        } else {
            failures.push_back(start->readAllStandardError().toStdString());
        }
    }
    EXPECT_EQ(handedOver, kStarts) << "first failure: " << (failures.empty() ? "" : failures.front());

    // The instance heard each start exactly once.
    ASSERT_TRUE(waitUntil([&] {
        return static_cast<int>(std::count(instanceOutput.begin(), instanceOutput.end(), '\n')) >= handedOver + 1;
    }, 5s));
    std::multiset<std::string> heard;
    for (std::size_t at = instanceOutput.find("message "); at != std::string::npos;
         at = instanceOutput.find("message ", at + 1)) {
        const std::size_t end = instanceOutput.find('\n', at);
        const auto message = nuvlo::core::coding::decodeJSON<InstanceMessage>(instanceOutput.substr(at + 8, end - at - 8));
        for (const auto& argument : message.arguments) heard.insert(argument);
    }
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(heard.count("start-" + std::to_string(i)), 1u) << "start-" << i;
    }
    instance.kill();
    instance.waitForFinished();
}

}  // namespace
