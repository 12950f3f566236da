/*
 * Checks where the eight values of NuvloEnv come from: a built-in default, an environment variable
 * or a switch through setEnv. Each case passes a set of variables and a check to
 * expectInFreshProcess, which prepares the environment in a child, runs the check there and turns
 * its result into an exit code. Checks return a complaint as text, since the parent judges the
 * child by how it exits. Values are compared by position, so currentValues, kDefaults and each
 * expected list must keep the same order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloDeployment.h"

// Each value reads the process environment once per process, so every case runs in a fresh
// child process (death tests in the "threadsafe" style re-execute the test binary); this
// process itself never reads a value. The executable is built against a deployment whose hosts
// all differ (tests/NuvloCore/CMakeLists.txt), so a host of the wrong family shows.

namespace {

using nuvlo::core::NuvloEnv;
using EnvType = NuvloEnv::EnvType;
namespace deployment = nuvlo::deployment;

// Children inherit the environment of the test run, and these names are cleared before each check.
// A variable left off this list could leak in from the shell and change a result. The agent
// configuration ID has no variable here, which is why seven names stand against eight values.
const std::vector<const char*> kVariables{"NUVLO_ENV",  "NUVLO_DOMAIN",      "NUVLO_API_DOMAIN",      "NUVLO_WS_DOMAIN",
                                          "OSS_BUCKET", "OSS_ASSETS_DOMAIN", "NUVLO_AI_ACTION_DOMAIN"};

using Values = std::vector<std::string>;  // in declaration order, the agent configuration ID last

// Calling this reads all eight values, which fixes those not read before, so a check must finish
// its changes to the environment first. Tests address the results by index: 1 is the domain, 4 the
// bucket, 6 the AI action domain.
Values currentValues() {
    return {NuvloEnv::env(),         NuvloEnv::domain(),          NuvloEnv::apiDomain(),
            NuvloEnv::wsDomain(),    NuvloEnv::ossBucket(),       NuvloEnv::ossAssetsDomain(),
            NuvloEnv::aiActionDomain(), NuvloEnv::agentConfigID()};
}

// With nothing set, the name is "live" while most hosts belong to the test family. This
// combination differs from the result of each of the five switches below, so a switch that did
// nothing would be noticed.
const Values kDefaults{"live",
                       deployment::testWebHost,
                       deployment::testApiHost,
                       deployment::testWsHost,
                       "nuvlo-resource-test",
                       deployment::testResourceHost,
                       deployment::aiWebHost,
                       deployment::agentConfigIDLive};

// Runs `check` in a child with exactly `variables` set; the child fails when check returns a
// complaint.
void expectInFreshProcess(const std::map<std::string, std::string>& variables,
                          const std::function<std::optional<std::string>()>& check) {
    // GoogleTest restores its flags after each test, and EXPECT_EXIT reads the style when it
    // starts, so it is set here on each call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Clearing has to come before setting, or it would wipe the values just given, and both have
    // to come before the check, whose first read of a value fixes it. A complaint goes to stderr
    // and makes the exit code 1, so the parent's expectation of 0 fails and GoogleTest prints the
    // child's message.
    EXPECT_EXIT(
        {
            for (const char* variable : kVariables) ::unsetenv(variable);
            for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
            const auto complaint = check();
            if (complaint) std::cerr << *complaint << std::endl;
            std::exit(complaint ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Stops at the first difference and names its position, so a wrong bucket is reported as value 4.
// The loop runs over expected, so actual must be at least as long.
std::optional<std::string> compare(const Values& actual, const Values& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (actual[i] != expected[i]) {
            return "value " + std::to_string(i) + " is \"" + actual[i] + "\", expected \"" + expected[i] + "\"";
        }
    }
    return std::nullopt;
}

TEST(NuvloEnv, DefaultsWithoutVariablesOrSwitch) {
    expectInFreshProcess({}, [] { return compare(currentValues(), kDefaults); });
}

TEST(NuvloEnv, VariablesOverrideTheirOwnValueOnlyAndEmptyTextCounts) {
    // Setting the variable to "test" changes the name alone and moves no host, unlike
    // setEnv(EnvType::test), which replaces the hosts as well.
    expectInFreshProcess({{"NUVLO_ENV", "test"}}, [] {
        Values expected = kDefaults;
        expected[0] = "test";
        return compare(currentValues(), expected);
    });
    // A variable that is set to empty text is used as it is, so the domain becomes "" and does not
    // fall back to the default. The five values not named here must stay at their defaults.
    expectInFreshProcess({{"NUVLO_DOMAIN", ""}, {"OSS_BUCKET", "my-bucket"}, {"NUVLO_AI_ACTION_DOMAIN", "ai.example"}},
                         [] {
                             Values expected = kDefaults;
                             expected[1] = "";
                             expected[4] = "my-bucket";
                             expected[6] = "ai.example";
                             return compare(currentValues(), expected);
                         });
}

TEST(NuvloEnv, EachValueReadsTheEnvironmentOnce) {
    expectInFreshProcess({{"NUVLO_API_DOMAIN", "first.example"}}, []() -> std::optional<std::string> {
        // Taken as a copy, so the later comparison would notice a change even if the accessor
        // handed out a reference to its stored value.
        const std::string first = NuvloEnv::apiDomain();
        ::setenv("NUVLO_API_DOMAIN", "second.example", 1);
        ::setenv("NUVLO_WS_DOMAIN", "ws.example", 1);  // not read yet: this one still counts
        if (NuvloEnv::apiDomain() != first) return "re-read " + NuvloEnv::apiDomain();
        // wsDomain is read for the first time after its variable was set, so it must show the new
        // text. Values are fixed one by one, not all together at the first read of any of them.
        if (NuvloEnv::wsDomain() != "ws.example") return "ws " + NuvloEnv::wsDomain();
        return std::nullopt;
    });
}

struct SwitchCase {
    EnvType type;
    Values expected;  // agent configuration ID: what it holds after the switch
};

TEST(NuvloEnv, SwitchSetsEveryValueOfTheEnvironment) {
    // A set drops duplicates, so 15 entries (four hosts each for dev, test and live, three for AI)
    // prove that no two hosts are equal. Without that, a host of the wrong family could compare
    // equal and pass.
    const std::set<std::string> hosts{
        deployment::devWebHost,   deployment::devApiHost,   deployment::devWsHost,   deployment::devResourceHost,
        deployment::testWebHost,  deployment::testApiHost,  deployment::testWsHost,  deployment::testResourceHost,
        deployment::liveWebHost,  deployment::liveApiHost,  deployment::liveWsHost,  deployment::liveResourceHost,
        deployment::aiWebHost,    deployment::aiApiHost,    deployment::aiResourceHost};
    ASSERT_EQ(hosts.size(), 15u) << "built against a deployment whose families share hosts: a mix-up would not show";
    // The plain dev, test and live switches leave the agent ID alone, so it still reads as its
    // default.
    const std::string unchanged = deployment::agentConfigIDLive;
    // The aiDev row equals the dev row except for the agent ID. The aiLive row is a mixture: AI
    // hosts for web, API and resources, but the websocket host and bucket of the test family. For
    // the AI action domain, dev uses its own web host and the other environments use the AI one.
    const std::vector<SwitchCase> cases{
        {EnvType::dev,
         {"dev", deployment::devWebHost, deployment::devApiHost, deployment::devWsHost, "plyx2-resource",
          deployment::devResourceHost, deployment::devWebHost, unchanged}},
        {EnvType::test,
         {"test", deployment::testWebHost, deployment::testApiHost, deployment::testWsHost, "nuvlo-resource-test",
          deployment::testResourceHost, deployment::aiWebHost, unchanged}},
        {EnvType::live,
         {"live", deployment::liveWebHost, deployment::liveApiHost, deployment::liveWsHost, "nuvlo-resource-live",
          deployment::liveResourceHost, deployment::aiWebHost, unchanged}},
        {EnvType::aiDev,
         {"dev", deployment::devWebHost, deployment::devApiHost, deployment::devWsHost, "plyx2-resource",
          deployment::devResourceHost, deployment::devWebHost, deployment::agentConfigIDDev}},
        {EnvType::aiLive,
         {"live", deployment::aiWebHost, deployment::aiApiHost, deployment::testWsHost, "nuvlo-resource-test",
          deployment::aiResourceHost, deployment::aiWebHost, deployment::agentConfigIDLive}},
    };
    // Every variable set, some values read before the switch: the switch wins over all of them,
    // and a later change of the environment is not seen.
    std::map<std::string, std::string> everything;
    // Each variable gets a text of its own, so a value the switch failed to replace names the
    // variable it came from.
    for (const char* variable : kVariables) everything[variable] = std::string("from-") + variable;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        expectInFreshProcess(everything, [&]() -> std::optional<std::string> {
            // This read shows that the variable was in effect and leaves one value already fixed
            // before the switch, while the others are still unread. The switch has to replace both
            // sorts.
            if (NuvloEnv::domain() != "from-NUVLO_DOMAIN") return "variable not used before the switch";
            NuvloEnv::setEnv(c.type);
            for (const char* variable : kVariables) ::setenv(variable, "changed-later", 1);
            return compare(currentValues(), c.expected);
        });
    }
}

TEST(NuvloEnv, SwitchKeepsAnAgentIDThatWasWritten) {
    // The live switch does not touch the agent ID, so a value written earlier through setValue
    // stays. The second branch names its optional type because std::nullopt and a bare string
    // literal have no common type.
    expectInFreshProcess({}, [] {
        NuvloEnv::setValue(NuvloEnv::Key::agentConfigID, "0123456789abcdef0123456789abcdef");
        NuvloEnv::setEnv(EnvType::live);
        return NuvloEnv::agentConfigID() == "0123456789abcdef0123456789abcdef"
                   ? std::nullopt
                   : std::optional<std::string>("agent ID changed by the live switch");
    });
}

}  // namespace
