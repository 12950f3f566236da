/*
 * Builds the store's errors, each with a kind, a readable sentence and, where there is one, the
 * cause or ID behind it. Factories choose the kind and compose the text first, then move the
 * detail into the matching member, because the text is read from that detail. The function from is
 * the entry for an arbitrary exception and sorts it into a store error, a loadable error or an
 * unexpected one.
 */
#include "NuvloStore/Store/NuvloStoreError.h"

namespace nuvlo::store {

using orvane::essentials::LoadableError;

namespace {

// A missing ID appears as the word nil in the text, so the message still reads as a sentence.
std::string orNil(const std::optional<std::string>& id) { return id.value_or("nil"); }

// The ID texts differ on purpose: only the workspace text spells "workspace ID" and ends in ").".
std::string idDescription(NuvloStoreError::Kind kind, const std::optional<std::string>& id) {
    using Kind = NuvloStoreError::Kind;
    // Kinds that carry no ID fall to the default and get an empty text; a new kind with an ID
    // needs its own case here.
    switch (kind) {
        case Kind::invalidWorkspaceID: return "Invalid workspace ID(" + orNil(id) + ").";
        case Kind::invalidGroupID: return "Invalid groupID(" + orNil(id) + ")";
        case Kind::invalidViewID: return "Invalid viewID(" + orNil(id) + ")";
        case Kind::invalidNuvloID: return "Invalid nuvloID(" + orNil(id) + ")";
        case Kind::invalidReactionID: return "Invalid reactionID(" + orNil(id) + ")";
        case Kind::invalidMemberID: return "Invalid memberID(" + orNil(id) + ")";
        default: return {};
    }
}

}  // namespace

// Only the deviceTokenInvalid kind reads the token; any other kind is described through the
// underlying error.
std::string NuvloStoreError::APNsError::description() const {
    if (kind == Kind::deviceTokenInvalid) return "Device token(" + orNil(deviceToken) + " invalid.";
    return "Register APNs failed: " + orvane::essentials::errorDescription(underlying);
}

// The kind's numeric value is handed to DomainError, so renumbering the enum changes the number
// that an error carries.
NuvloStoreError::NuvloStoreError(Kind kind, const std::string& description)
    : DomainError("NuvloStore.NuvloStoreError", static_cast<std::int64_t>(kind), description), kind_(kind) {}

// The text is composed before the ID is moved into the error; the other way round it would read
// from a moved-from value.
NuvloStoreError NuvloStoreError::withID(Kind kind, std::optional<std::string> id) {
    NuvloStoreError error(kind, idDescription(kind, id));
    error.id_ = std::move(id);
    return error;
}

// Rethrows the exception to learn its type. A store error comes back as it is, so passing one
// through repeatedly doesn't wrap it again. The pointer must not be null, as
// std::rethrow_exception requires.
NuvloStoreError NuvloStoreError::from(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NuvloStoreError& storeError) {
        return storeError;
    } catch (const LoadableError& loadableError) {
        return lodableError(loadableError);
    } catch (...) {
        return unexpected(error);
    }
}

NuvloStoreError NuvloStoreError::lodableError(LoadableError error) {
    NuvloStoreError result(Kind::lodableError, "Loadable error: " + error.description());
    result.loadable_ = std::move(error);
    return result;
}

NuvloStoreError NuvloStoreError::unexpected(std::exception_ptr error) {
    // A typed failure of another layer (a connection that failed, an answer the API refused)
    // says what went wrong in its own sentence; only what nobody described is called unexpected.
    bool described = false;
    // A null pointer skips the rethrow and stays undescribed. A DomainError counts as described
    // only if its text isn't empty.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const orvane::essentials::DomainError& typed) {
        described = typed.what()[0] != '\0';
    } catch (...) {
    }
    const std::string description = orvane::essentials::errorDescription(error);
    // A DomainError saying "Connection lost" keeps its description, while an exception of another
    // type gets the prefix "Unexpected error: ".
    NuvloStoreError result(Kind::unexpected, described ? description : "Unexpected error: " + description);
    result.underlying_ = std::move(error);
    return result;
}

NuvloStoreError NuvloStoreError::pinError(PinError error) {
    NuvloStoreError result(Kind::pinError, error == PinError::alreadyPinned ? "The nuvlo is already pinned."
                                                                             : "The nuvlo is already unpinned.");
    result.pin_ = error;
    return result;
}

NuvloStoreError NuvloStoreError::starError(StarError error) {
    NuvloStoreError result(Kind::starError, error == StarError::alreadyStarred ? "The nuvlo is already starred."
                                                                                : "The nuvlo is already unstarred.");
    result.star_ = error;
    return result;
}

// The description is taken before the error is moved into the result.
NuvloStoreError NuvloStoreError::apnsError(APNsError error) {
    NuvloStoreError result(Kind::apnsError, error.description());
    result.apns_ = std::move(error);
    return result;
}

NuvloStoreError NuvloStoreError::aiAgentError(AIAgentError error) {
    // Any kind other than emptyConversationSession is reported as an invalid conversation ID, with
    // nil if none was given.
    NuvloStoreError result(Kind::aiAgentError,
                           error.kind == AIAgentError::Kind::emptyConversationSession
                               ? std::string("no conversation session")
                               : "invalid conversation id: " + orNil(error.conversationID));
    result.aiAgent_ = std::move(error);
    return result;
}

NuvloStoreError NuvloStoreError::unauthorized() { return NuvloStoreError(Kind::unauthorized, "Unauthorized."); }

}  // namespace nuvlo::store
