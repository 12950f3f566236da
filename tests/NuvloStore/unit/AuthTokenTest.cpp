/*
 * Checks how the middleware names, holds and expires the bearer token. Expiry compares the refused
 * token with the current one, so a late refusal of an old token cannot clear a newer one, and only
 * the call that clears it returns true.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/StoreDeployment.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"

namespace {

using nuvlo::store::NuvloAuthMiddleware;

TEST(AuthToken, TheKeychainItemIsNamedByTheWebHostAndTheApplication) {
    EXPECT_EQ(NuvloAuthMiddleware::keychainService(), nuvlo::core::NuvloEnv::domain());
    EXPECT_EQ(NuvloAuthMiddleware::keychainAccount(), nuvlo::store::applicationID());
}

TEST(AuthToken, ARefusedTokenIsExpiredOnce) {
    NuvloAuthMiddleware middleware(std::make_shared<orvane::web::KeychainHelper>());
    middleware.setToken("t-1");
    EXPECT_FALSE(middleware.expireToken("t-0")) << "an older token says nothing about the current one";
    EXPECT_EQ(middleware.token(), "t-1");
    EXPECT_TRUE(middleware.expireToken("t-1"));
    EXPECT_FALSE(middleware.token());
    EXPECT_FALSE(middleware.expireToken("t-1"));
}

TEST(AuthToken, ConcurrentRefusalsExpireItOnceAndReadersSeeWholeValues) {
    NuvloAuthMiddleware middleware(std::make_shared<orvane::web::KeychainHelper>());
    for (int round = 0; round < 50; ++round) {
        // The text differs in every round, so a value left over from the round before would also
        // count as torn.
        const std::string token = "token-" + std::to_string(round) + std::string(64, 'x');
        middleware.setToken(token);
        std::atomic<int> expired = 0;
        std::atomic<bool> torn = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                const auto seen = middleware.token();
                // Seeing no token is fine, since another thread may have expired it already. Any
                // value other than the whole token is not.
                if (seen && *seen != token) torn = true;
                if (middleware.expireToken(token)) ++expired;
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(expired, 1);
        EXPECT_FALSE(torn);
    }
}

}  // namespace
