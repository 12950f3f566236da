#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <string>

#include "OrvaneEssentials/DomainError.h"
#include "OrvaneEssentials/LoadableError.h"

namespace nuvlo::store {

// The error of the workspace store: its own failures (an ID that names nothing it holds, a pin
// or star already in the asked state, a push-registration failure, an AI conversation failure,
// no signed-in user) and, wrapped, the failures of the layers below. Its description is the
// text the store shows and keeps in its error history.
class NuvloStoreError : public orvane::essentials::DomainError {
public:
    enum class Kind {
        lodableError,
        unexpected,
        invalidWorkspaceID,
        invalidGroupID,
        invalidViewID,
        invalidNuvloID,
        invalidReactionID,
        invalidMemberID,
        pinError,
        starError,
        apnsError,
        aiAgentError,
        unauthorized,
    };

    enum class PinError { alreadyPinned, alreadyUnpinned };
    enum class StarError { alreadyStarred, alreadyUnstarred };

    // The push-registration failures.
    struct APNsError {
        enum class Kind { deviceTokenInvalid, registerFailed };
        Kind kind = Kind::deviceTokenInvalid;
        std::optional<std::string> deviceToken;  // deviceTokenInvalid
        std::exception_ptr underlying;           // registerFailed

        static APNsError deviceTokenInvalid(std::optional<std::string> token) { return {Kind::deviceTokenInvalid, std::move(token), nullptr}; }
        static APNsError registerFailed(std::exception_ptr error) { return {Kind::registerFailed, std::nullopt, std::move(error)}; }
        std::string description() const;
    };

    struct AIAgentError {
        enum class Kind { invalidConversationID, emptyConversationSession };
        Kind kind = Kind::emptyConversationSession;
        std::optional<std::string> conversationID;
    };

    // Any error as the store reports it: a NuvloStoreError unchanged, a LoadableError as
    // lodableError, anything else as unexpected.
    static NuvloStoreError from(const std::exception_ptr& error);
    template <class E>
        requires std::derived_from<E, std::exception>
    static NuvloStoreError from(const E& error) {
        return from(std::make_exception_ptr(error));
    }

    static NuvloStoreError lodableError(orvane::essentials::LoadableError error);
    static NuvloStoreError unexpected(std::exception_ptr error);
    static NuvloStoreError invalidWorkspaceID(std::optional<std::string> id) { return withID(Kind::invalidWorkspaceID, std::move(id)); }
    static NuvloStoreError invalidGroupID(std::optional<std::string> id) { return withID(Kind::invalidGroupID, std::move(id)); }
    static NuvloStoreError invalidViewID(std::optional<std::string> id) { return withID(Kind::invalidViewID, std::move(id)); }
    static NuvloStoreError invalidNuvloID(std::optional<std::string> id) { return withID(Kind::invalidNuvloID, std::move(id)); }
    static NuvloStoreError invalidReactionID(std::optional<std::string> id) { return withID(Kind::invalidReactionID, std::move(id)); }
    static NuvloStoreError invalidMemberID(std::optional<std::string> id) { return withID(Kind::invalidMemberID, std::move(id)); }
    static NuvloStoreError pinError(PinError error);
    static NuvloStoreError starError(StarError error);
    static NuvloStoreError apnsError(APNsError error);
    static NuvloStoreError aiAgentError(AIAgentError error);
    static NuvloStoreError unauthorized();

    Kind kind() const noexcept { return kind_; }
    // The ID of the invalid...ID cases (absent when the ID to resolve was itself absent).
    const std::optional<std::string>& id() const noexcept { return id_; }
    const std::optional<orvane::essentials::LoadableError>& loadable() const noexcept { return loadable_; }
    // The wrapped error of unexpected.
    const std::exception_ptr& underlying() const noexcept { return underlying_; }
    const std::optional<PinError>& pin() const noexcept { return pin_; }
    const std::optional<StarError>& star() const noexcept { return star_; }
    const std::optional<APNsError>& apns() const noexcept { return apns_; }
    const std::optional<AIAgentError>& aiAgent() const noexcept { return aiAgent_; }

private:
    NuvloStoreError(Kind kind, const std::string& description);
    static NuvloStoreError withID(Kind kind, std::optional<std::string> id);

    Kind kind_;
    std::optional<std::string> id_;
    std::optional<orvane::essentials::LoadableError> loadable_;
    std::exception_ptr underlying_;
    std::optional<PinError> pin_;
    std::optional<StarError> star_;
    std::optional<APNsError> apns_;
    std::optional<AIAgentError> aiAgent_;
};

}  // namespace nuvlo::store
