#pragma once

#include <QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Workspace/UserInfo.h"

namespace spdlog {
class logger;
}

namespace orvane::web {
class KeychainHelper;
}

namespace nuvlo::store {

// The bearer token of the signed-in user for the whole process, and the keychain item that
// keeps the signed-in user between runs. The token may be read from any thread.
class NuvloAuthMiddleware {
public:
    explicit NuvloAuthMiddleware(std::shared_ptr<orvane::web::KeychainHelper> keychain);

    // The middleware the application installed; std::logic_error when none has been installed.
    static NuvloAuthMiddleware& shared();
    static void setShared(std::shared_ptr<NuvloAuthMiddleware> middleware);

    // The keychain item: the web application's host (fixed at first use) and the application's ID.
    static const std::string& keychainService();
    static const std::string& keychainAccount();

    std::optional<std::string> token() const;
    void setToken(std::optional<std::string> token);

    // Signs the process out once for a token the service refused: when `refused` is still the
    // token, clears it and answers true; otherwise (already signed out, or signed in again
    // meanwhile) answers false.
    bool expireToken(std::string_view refused);

    // The stored user; takes its token. None (and "no auth info." logged) when there is no item or
    // it does not decode. Throws orvane::web::KeychainError when the secret store cannot be read.
    QCoro::Task<std::optional<core::UserInfo>> loadAuthInfo();

    // Takes the user's token at once and stores the user; a user without a token changes
    // nothing. Throws orvane::web::KeychainError when the store cannot be written (the token is taken all
    // the same).
    QCoro::Task<void> saveAuthInfo(core::UserInfo user);

    // Forgets the token at once and deletes the stored user, trying the delete up to three
    // times. Throws orvane::web::KeychainError (its text fit to show the user) when the stored
    // user could not be deleted.
    QCoro::Task<void> clearAuthInfo();

private:
    std::shared_ptr<orvane::web::KeychainHelper> keychain_;
    std::shared_ptr<spdlog::logger> logger_;
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
};

}  // namespace nuvlo::store