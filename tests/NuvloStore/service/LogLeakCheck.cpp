// Watches everything the suite logs, at every level, and fails the run when a password or a
// credential of the tests shows up in it. The repositories of this suite log with every option
// on, so requests, answers and bodies of sign-in and sign-up all pass by.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NuvloRuntime/Logging.h"
#include "NuvloStore/StoreDeployment.h"
#include "StoreServiceSupport.h"
#include "support/CapturingSink.h"

namespace {

class LogLeakCheck final : public ::testing::Environment {
public:
    void SetUp() override {
        sink_ = std::make_shared<nuvlo::testing::CapturingSink>();
        nuvlo::runtime::addLogSink(sink_);
    }

    void TearDown() override {
        nuvlo::runtime::removeLogSink(sink_);
        const auto records = sink_->records();
        EXPECT_GT(records.size(), 20u) << "the suite should have logged its requests";
        const std::string secrets[] = {
            nuvlo::testing::kAlicePassword,
            "bob-local-password",
            "neo-pass",
            "not-the-password",
            // Every token of the local service is a JWT; its header starts so in Base64.
            "eyJhbGciOi",
            std::string(nuvlo::store::passwordLoginClientCredential()),
        };
        for (const auto& record : records) {
            for (const auto& secret : secrets) {
                EXPECT_EQ(record.text.find(secret), std::string::npos)
                    << "[" << record.logger << "] logged a secret: " << record.text;
            }
        }
    }

private:
    std::shared_ptr<nuvlo::testing::CapturingSink> sink_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new LogLeakCheck);

}  // namespace
