#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The deployment kind a build is configured with decides whether it trusts the local service's
// certificate authority and previews private addresses: a build pointed at a real host must
// come out live, or refuse to configure.

namespace {

struct Outcome {
    int status;
    std::string output;
};

// Runs cmake's script mode on the kind derivation of the build, as the configure step does.
Outcome deploymentKind(const std::string& requested, const std::vector<std::string>& hosts) {
    const auto script = std::filesystem::temp_directory_path() /
                        ("nuvlo-deployment-kind-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&hosts)) + ".cmake");
    {
        std::ofstream out(script);
        out << "include(\"" << NUVLO_SOURCE_DIR << "/cmake/NuvloDeploymentKind.cmake\")\n"
            << "nuvlo_deployment_kind(kind \"" << requested << "\"";
        for (const auto& host : hosts) out << " \"" << host << "\"";
        out << ")\nmessage(\"kind=${kind}\")\n";
    }
    const std::string command = std::string("\"") + NUVLO_CMAKE_COMMAND + "\" -P \"" + script.string() + "\" 2>&1";
    Outcome outcome{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.output += buffer;
        outcome.status = ::pclose(pipe);
    }
    std::filesystem::remove(script);
    return outcome;
}

TEST(DeploymentKind, ComesFromTheHostsUnlessAskedAndLocalNeverNamesARealHost) {
    const std::vector<std::string> loopback{"127.0.0.1:18441", "https://127.0.0.1:18445", "localhost:80",
                                            "[::1]:9000", "https://user@127.0.0.2/x", ""};
    struct Case {
        const char* name;
        std::string requested;
        std::vector<std::string> hosts;
        std::string kind;  // empty: refused
    };
    const std::vector<Case> cases{
        {"loopbackOnly", "", loopback, "local"},
        {"oneRealHost", "", {"127.0.0.1:18441", "api.example.com"}, "live"},
        {"realURL", "", {"https://assets.example.com/packages/appcast.xml"}, "live"},
        {"privateAddress", "", {"10.0.0.5:443"}, "live"},
        {"lookalike", "", {"127.0.0.1.example.com:443"}, "live"},
        {"ipv6Real", "", {"[2001:db8::1]:443"}, "live"},
        {"testAsked", "test", {"api.example.com"}, "test"},
        {"liveAsked", "live", loopback, "live"},
        {"localAskedOnLoopback", "local", loopback, "local"},
        {"localAskedWithRealHost", "local", {"127.0.0.1:1", "https://api.example.com"}, ""},
        {"unknownKind", "staging", loopback, ""},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const Outcome outcome = deploymentKind(expected.requested, expected.hosts);
        if (expected.kind.empty()) {
            EXPECT_NE(outcome.status, 0) << outcome.output;
            EXPECT_NE(outcome.output.find("NUVLO_DEPLOYMENT_KIND"), std::string::npos) << outcome.output;
        } else {
            EXPECT_EQ(outcome.status, 0) << outcome.output;
            EXPECT_NE(outcome.output.find("kind=" + expected.kind + "\n"), std::string::npos) << outcome.output;
        }
    }
}

}  // namespace
