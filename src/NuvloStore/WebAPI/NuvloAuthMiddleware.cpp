/*
 * Holds the signed-in user's token in memory and mirrors the user in the keychain. Loading, saving
 * and clearing all go through setToken, so the mutex guards the token on every path, and it is not
 * held while a coroutine waits for the keychain. Saving and clearing change the memory first and
 * the keychain second, so the process acts on the new state even when the keychain fails. An
 * instance must be installed with setShared before shared is called.
 */
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/StoreDeployment.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneEssentials/SharedInstance.h"

namespace nuvlo::store {

namespace {

orvane::essentials::SharedInstance<NuvloAuthMiddleware>& sharedMiddleware() {
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are initialized.
    static orvane::essentials::SharedInstance<NuvloAuthMiddleware> instance(
        "No auth middleware has been installed (NuvloAuthMiddleware::setShared).");
    return instance;
}

}  // namespace

NuvloAuthMiddleware& NuvloAuthMiddleware::shared() { return sharedMiddleware().get(); }

void NuvloAuthMiddleware::setShared(std::shared_ptr<NuvloAuthMiddleware> middleware) {
    sharedMiddleware().install(std::move(middleware));
}

NuvloAuthMiddleware::NuvloAuthMiddleware(std::shared_ptr<orvane::web::KeychainHelper> keychain)
    : keychain_(std::move(keychain)), logger_(runtime::logger("AuthMiddleware")) {}

const std::string& NuvloAuthMiddleware::keychainService() {
    // Read once and kept: a domain that changes later does not move the keychain item within this
    // run.
    static const std::string service = core::NuvloEnv::domain();
    return service;
}

const std::string& NuvloAuthMiddleware::keychainAccount() {
    static const std::string account(store::applicationID());
    return account;
}

std::optional<std::string> NuvloAuthMiddleware::token() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller's value stays valid when another thread
    // replaces the token.
    return token_;
}

void NuvloAuthMiddleware::setToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

bool NuvloAuthMiddleware::expireToken(std::string_view refused) {
    std::lock_guard lock(mutex_);
    // Comparing and clearing share one lock. If two requests are refused with T1, the first clears
    // it and gets true, the second finds no token and gets false; if T2 was set in between, it
    // stays.
    if (!token_ || *token_ != refused) return false;
    token_.reset();
    return true;
}

QCoro::Task<std::optional<core::UserInfo>> NuvloAuthMiddleware::loadAuthInfo() {
    std::optional<core::UserInfo> user =
        co_await keychain_->read<core::UserInfo>(keychainService(), keychainAccount());
    if (!user) {
        logger_->info("no auth info.");
        co_return std::nullopt;
    }
    // A stored user without a token clears the token held so far, because the empty optional is
    // passed on.
    setToken(user->token);
    co_return user;
}

QCoro::Task<void> NuvloAuthMiddleware::saveAuthInfo(core::UserInfo user) {
    if (!user.token) co_return;
    // Copies the token before the user is moved into the keychain call below; the order cannot be
    // swapped.
    setToken(user.token);
    co_await keychain_->saveValue(std::move(user), keychainService(), keychainAccount());
}

QCoro::Task<void> NuvloAuthMiddleware::clearAuthInfo() {
    setToken(std::nullopt);
    // A token left in the keyring signs the user back in at the next start: a failed delete is
    // tried again, and one that keeps failing reaches the caller, who tells the user.
    constexpr int kAttempts = 3;
    // Leaves only by co_return or by an exception. Failures 1 and 2 are logged and retried at
    // once, failure 3 is rethrown with the longer text; exceptions other than KeychainError pass
    // through on the first attempt.
    for (int attempt = 1;; ++attempt) {
        try {
            co_await keychain_->deleteItem(keychainService(), keychainAccount());
            co_return;
        } catch (const orvane::web::KeychainError& error) {
            if (attempt == kAttempts) {
                throw orvane::web::KeychainError(
                    error.status(), std::string("Signed out, but the saved sign-in could not be removed from the "
                                                "keyring: ") + error.what());
            }
            logger_->error("Removing the saved sign-in failed (attempt {} of {}): {}", attempt, kAttempts, error.what());
        }
    }
}

}  // namespace nuvlo::store
