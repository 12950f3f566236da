// The signed-in account: sign-in, the user record, sign-up, profile changes and sign-out.

#include <QString>

#include <spdlog/spdlog.h>

#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloCore/Workspace/AuthData.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"

namespace nuvlo::store {

using API = NuvloWebAPI;
using core::UserInfo;

namespace {

// QString makes this work on Unicode text; a byte-wise tolower would not handle letters that take
// several bytes in UTF-8.
std::string lowercased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// True only when a stored record exists and carries a token. userInfo is not filled here; that
// takes fetchUserInfo or loadUserInfo.
QCoro::Task<bool> NuvloStore::restoreSignIn() {
    const auto user = co_await authMiddleware_->loadAuthInfo();
    const bool signedIn = user && user->token;
    co_return signedIn;
}

void NuvloStore::logout(bool isSandbox) {
    // This desktop has no push service: without a device token there is nothing to unregister,
    // and nothing to report about it.
    if (deviceToken.get()) {
        queueOnMain([this, isSandbox] { startTask(logoutAPNs(isSandbox)); });
    }
    // The token is forgotten at once (the task runs up to its first wait here); the keychain
    // item goes in the background.
    QCoro::Task<void> removal = authMiddleware_->clearAuthInfo();
    // Comes before generation_ is read on the next line, so a failed removal is reported to the
    // store as it is after the sign-out. With the earlier generation it would count as outdated.
    reinit();
    startTask(finishRemovingStoredSignIn(std::move(removal), generation_));
}

// Takes the task by value so that the coroutine owns it until it ends; logout's local variable is
// gone by then.
QCoro::Task<void> NuvloStore::finishRemovingStoredSignIn(QCoro::Task<void> removal, std::uint64_t generation) {
    try {
        co_await removal;
    } catch (const std::exception& failure) {
        logger_->warn("the stored sign-in could not be deleted: {}", failure.what());
        // Shown to the user as the store's error, unless the store has been reset again since.
        publish(std::current_exception(), generation);
    }
}

// Loads the user that the current token belongs to and makes it the signed-in account. It needs a
// token in authMiddleware_ first. Failures are left in userInfo and thrown as well, except after a
// reset, when userInfo belongs to the fresh state and is not touched.
QCoro::Task<void> NuvloStore::fetchUserInfo() {
    const auto generation = generation_;
    // Numbers the fetches so that an outdated one can tell whether a newer one now owns the
    // loading state. Example: fetch 1 waits, the token changes and fetch 2 starts; when 1 returns,
    // 1 != 2 and it leaves userInfo to fetch 2.
    const std::uint64_t fetch = ++userInfoFetches_;
    // Passes the held data along, so views can go on showing the user while the new answer is
    // loaded.
    userInfo.set(UserInfoState::isLoading(userInfo.get().data()));
    const auto unauthorized = [this] {
        userInfo.modify([](UserInfoState& value) { value.setFailed(NuvloStoreError::unauthorized()); });
        return NuvloStoreError::unauthorized();
    };
    const auto token = authMiddleware_->token();
    if (!token) throw unauthorized();
    const auto claims = auth::NuvloAuthHelper::decodeToken(*token);
    if (!claims) throw unauthorized();

    std::optional<UserInfo> answer;
    try {
        // The user ID is the token's sub claim; callers do not supply one.
        const API endpoint = API::GetUserData{claims->sub};
        answer = co_await detail::send<std::optional<UserInfo>>(webRepositoryClient_, endpoint);
    } catch (...) {
        // After a reset this throws in place of the original failure, before userInfo is changed.
        ensureCurrent(generation);
        userInfo.modify([failure = std::current_exception()](UserInfoState& value) { value.setFailed(failure); });
        throw;
    }
    ensureCurrent(generation);
    // Another sign-in (or a sign-out) changed the token while the answer was on its way: this
    // answer belongs to an account that is no longer the signed-in one.
    if (authMiddleware_->token() != token) {
        // The loading this fetch started ends with it, unless a newer fetch (for the new token)
        // has taken over the user's state.
        if (fetch == userInfoFetches_) {
            userInfo.modify([](UserInfoState& value) {
                value.setFailed(orvane::essentials::LoadableError::cancelled());
            });
        }
        throw orvane::essentials::LoadableError::cancelled();
    }
    // The answer is optional: a successful reply without a user is treated like a missing token.
    if (!answer) throw unauthorized();

    // A different account starts from a clean store.
    if (const UserInfo* previous = signedInUser(); previous && previous->user.id != answer->user.id) reinit();
    // Built after the possible reinit(), which would otherwise wipe it, and with the token the
    // request was made for, which the check above found to be still current.
    const UserInfo user{answer->user, token};
    userInfo.set(UserInfoState::loaded(user));
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at its first wait. A
    // failed save is just logged, and the user stays signed in for this run.
    startTask([](std::shared_ptr<NuvloAuthMiddleware> middleware, UserInfo signedIn,
                 std::shared_ptr<spdlog::logger> logger) -> QCoro::Task<void> {
        try {
            auto saving = middleware->saveAuthInfo(std::move(signedIn));
            co_await std::move(saving);
        } catch (const std::exception& failure) {
            logger->warn("the sign-in could not be stored: {}", failure.what());
        }
    }(authMiddleware_, user, logger_));
}

QCoro::Task<void> NuvloStore::loadUserInfo() {
    const auto generation = generation_;
    userInfo.set(UserInfoState::isLoading(userInfo.get().data()));
    try {
        co_await fetchUserInfo();
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Signs in completely, user record included, whereas loginViaPassword stops at the token. Errors
// are thrown to the caller.
QCoro::Task<void> NuvloStore::loginViaBrowser(std::string scheme) {
    auth::NuvloAuthHelper& helper = settings_.authHelper ? *settings_.authHelper : auth::NuvloAuthHelper::shared();
    auto signingIn = helper.loginViaBrowser(std::move(scheme));
    const std::string token = co_await std::move(signingIn);
    // Must precede fetchUserInfo, which reads the token from the middleware.
    authMiddleware_->setToken(token);
    co_await fetchUserInfo();
}

// Exchanges the credentials for a token and hands that to the middleware. userInfo is not loaded,
// so a caller follows up with fetchUserInfo or loadUserInfo. The email is lower-cased, the
// password is sent as typed.
QCoro::Task<void> NuvloStore::loginViaPassword(std::string email, std::string password) {
    const auto generation = generation_;
    core::AuthData auth;
    try {
        const API endpoint = API::LoginViaPassword{{lowercased(email), std::move(password)}};
        auth = co_await detail::send<core::AuthData>(webRepositoryClient_, endpoint);
    } catch (...) {
        // Captured once because the same failure is stored in userInfo and published.
        const auto failure = std::current_exception();
        ensureCurrent(generation);
        userInfo.modify([&](UserInfoState& value) { value.setFailed(failure); });
        publish(failure, generation);
        throw;
    }
    ensureCurrent(generation);
    authMiddleware_->setToken(auth.accessToken);
}

QCoro::Task<bool> NuvloStore::loginViaPasswordPublishingError(std::string email, std::string password) {
    try {
        auto signingIn = loginViaPassword(std::move(email), std::move(password));
        co_await std::move(signingIn);
    } catch (...) {
        const bool failed = false;  // already published
        co_return failed;
    }
    const bool succeeded = true;
    co_return succeeded;
}

// Asks for a sign-up code for the lower-cased address. A failure is both published and thrown, so
// the caller can stop its own flow.
QCoro::Task<void> NuvloStore::sendSignupCode(std::string email) {
    const auto generation = generation_;
    try {
        const API endpoint = API::SendCode{{lowercased(email), SendCodePayload::CodeType::signUp}};
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        publish(std::current_exception(), generation);
        throw;
    }
}

QCoro::Task<void> NuvloStore::sendSignupCodePublishingError(std::string email) {
    const auto generation = generation_;
    try {
        auto sending = sendSignupCode(lowercased(email));
        co_await std::move(sending);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Checks the code before the account exists. It uses the same endpoint as signup, and the
// payload's variant tells the two apart. Errors are thrown and not published.
QCoro::Task<void> NuvloStore::validateSignupCode(std::string email, std::string code) {
    const API endpoint = API::Signup{SignupPayload::validate({lowercased(email), std::move(code)})};
    co_await detail::send<std::string>(webRepositoryClient_, endpoint);
}

// Lower-cases the address just as the two earlier steps do, so all of them name the same account
// whatever the user typed. It neither stores a token nor signs in.
QCoro::Task<void> NuvloStore::signup(std::string email, std::string code, std::string name, std::string avatarURL,
                                     std::string password) {
    const API endpoint = API::Signup{SignupPayload::actualSignup(
        {lowercased(email), std::move(code), std::move(name), std::move(avatarURL), std::move(password)})};
    co_await detail::send<std::string>(webRepositoryClient_, endpoint);
}

// Changes the avatar at the service and then in the held user record. The service's answer is
// returned, and errors are thrown.
QCoro::Task<std::string> NuvloStore::updateAvatarURL(std::string userID, std::string avatarURL) {
    const auto generation = generation_;
    const UserInfo* user = signedInUser();
    // Copied as text, since the pointer from signedInUser() may no longer be valid after the wait.
    const std::string previous = user ? user->user.avatarURL : std::string();
    const auto setAvatar = [this](const std::string& url) {
        userInfo.modify([&](UserInfoState& value) {
            value.mutateData([&](std::optional<UserInfo>& data) {
                // Nothing is written when no user is held; a change of avatar never creates a
                // record.
                if (data) data->user.avatarURL = url;
            });
        });
    };
    std::string answer;
    try {
        // The mask names the one field to change, and the other one is sent as absent.
        const API endpoint = API::UpdateUserData{
            std::move(userID), {UpdateUserDataPayload::UpdateMask::avatarURL, avatarURL, std::nullopt}};
        answer = co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        if (generation == generation_) setAvatar(previous);
        throw;
    }
    // Keeps a late answer from writing this account's avatar into the record of whoever signed in
    // after a reset.
    ensureCurrent(generation);
    setAvatar(avatarURL);
    co_return answer;
}

QCoro::Task<void> NuvloStore::updateAvatarURLPublishingError(std::string userID, std::string avatarURL) {
    const auto generation = generation_;
    try {
        auto updating = updateAvatarURL(std::move(userID), std::move(avatarURL));
        co_await std::move(updating);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Works like updateAvatarURL with the nickname mask: the held name takes the new value once the
// service has accepted it, and not if the store was reset meanwhile.
QCoro::Task<std::string> NuvloStore::updateNickname(std::string userID, std::string nickname) {
    const auto generation = generation_;
    const UserInfo* user = signedInUser();
    const std::string previous = user ? user->user.name : std::string();
    const auto setName = [this](const std::string& name) {
        userInfo.modify([&](UserInfoState& value) {
            value.mutateData([&](std::optional<UserInfo>& data) {
                if (data) data->user.name = name;
            });
        });
    };
    std::string answer;
    try {
        const API endpoint = API::UpdateUserData{
            std::move(userID), {UpdateUserDataPayload::UpdateMask::nickname, std::nullopt, nickname}};
        answer = co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        if (generation == generation_) setName(previous);
        throw;
    }
    ensureCurrent(generation);
    setName(nickname);
    co_return answer;
}

// Sends the request itself rather than through updateNickname, so the held user record is not
// changed here and the service's answer is dropped.
QCoro::Task<void> NuvloStore::updateNicknamePublishingError(std::string userID, std::string nickname) {
    const auto generation = generation_;
    try {
        const API endpoint = API::UpdateUserData{
            std::move(userID), {UpdateUserDataPayload::UpdateMask::nickname, std::nullopt, std::move(nickname)}};
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
