/*
 * Checks how the store's errors are built, told apart and put into words, and how remembered IDs
 * are turned into text and back. The error tests build values through the factories of
 * NuvloStoreError or hand another error to from(), then read kind, message and payload from the
 * result. The remembered-value test checks writing and reading separately, with damaged text among
 * the input. The tests share no state and need no store, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NuvloStore/Store/NuvloStoreError.h"
#include "NuvloStore/Store/RememberedValues.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OrvaneEssentials/LoadableError.h"

namespace {

using nuvlo::store::NuvloStoreError;
using orvane::essentials::LoadableError;
using APNs = NuvloStoreError::APNsError;
using AI = NuvloStoreError::AIAgentError;

TEST(StoreErrors, DescriptionOfEveryCase) {
    // Texts are compared to the character, so a new wording or a dropped full stop in the error
    // class must be repeated here. A missing ID is written as nil in the same sentence:
    // invalidGroupID(std::nullopt) gives "Invalid groupID(nil)". The kind is listed beside the
    // text because several rows share one, such as the two pinError rows.
    const struct {
        NuvloStoreError error;
        NuvloStoreError::Kind kind;
        std::string text;
    } cases[] = {
        {NuvloStoreError::invalidWorkspaceID("w-1"), NuvloStoreError::Kind::invalidWorkspaceID, "Invalid workspace ID(w-1)."},
        {NuvloStoreError::invalidWorkspaceID(std::nullopt), NuvloStoreError::Kind::invalidWorkspaceID, "Invalid workspace ID(nil)."},
        {NuvloStoreError::invalidGroupID("g-1"), NuvloStoreError::Kind::invalidGroupID, "Invalid groupID(g-1)"},
        {NuvloStoreError::invalidGroupID(std::nullopt), NuvloStoreError::Kind::invalidGroupID, "Invalid groupID(nil)"},
        {NuvloStoreError::invalidViewID(std::nullopt), NuvloStoreError::Kind::invalidViewID, "Invalid viewID(nil)"},
        {NuvloStoreError::invalidNuvloID("n-1"), NuvloStoreError::Kind::invalidNuvloID, "Invalid nuvloID(n-1)"},
        {NuvloStoreError::invalidReactionID(std::nullopt), NuvloStoreError::Kind::invalidReactionID, "Invalid reactionID(nil)"},
        {NuvloStoreError::invalidMemberID("m-1"), NuvloStoreError::Kind::invalidMemberID, "Invalid memberID(m-1)"},
        {NuvloStoreError::pinError(NuvloStoreError::PinError::alreadyPinned), NuvloStoreError::Kind::pinError, "The nuvlo is already pinned."},
        {NuvloStoreError::pinError(NuvloStoreError::PinError::alreadyUnpinned), NuvloStoreError::Kind::pinError, "The nuvlo is already unpinned."},
        {NuvloStoreError::starError(NuvloStoreError::StarError::alreadyStarred), NuvloStoreError::Kind::starError, "The nuvlo is already starred."},
        {NuvloStoreError::starError(NuvloStoreError::StarError::alreadyUnstarred), NuvloStoreError::Kind::starError, "The nuvlo is already unstarred."},
        {NuvloStoreError::apnsError(APNs::deviceTokenInvalid(std::nullopt)), NuvloStoreError::Kind::apnsError, "Device token(nil invalid."},
        {NuvloStoreError::apnsError(APNs::deviceTokenInvalid("abc")), NuvloStoreError::Kind::apnsError, "Device token(abc invalid."},
        {NuvloStoreError::apnsError(APNs::registerFailed(std::make_exception_ptr(std::runtime_error("no route")))),
         NuvloStoreError::Kind::apnsError, "Register APNs failed: no route"},
        {NuvloStoreError::aiAgentError({AI::Kind::emptyConversationSession, std::nullopt}), NuvloStoreError::Kind::aiAgentError, "no conversation session"},
        {NuvloStoreError::aiAgentError({AI::Kind::invalidConversationID, std::nullopt}), NuvloStoreError::Kind::aiAgentError, "invalid conversation id: nil"},
        {NuvloStoreError::aiAgentError({AI::Kind::invalidConversationID, "c-9"}), NuvloStoreError::Kind::aiAgentError, "invalid conversation id: c-9"},
        {NuvloStoreError::unauthorized(), NuvloStoreError::Kind::unauthorized, "Unauthorized."},
    };
    for (const auto& c : cases) {
        // what() returns a C string; comparing it with a std::string compares the characters, not
        // the pointers.
        EXPECT_EQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.kind(), c.kind) << c.text;
        EXPECT_EQ(c.error.domain(), "NuvloStore.NuvloStoreError");
    }
}

TEST(StoreErrors, WrappingKeepsStoreErrorsAndWrapsTheRest) {
    // A store error passes through from() as it is: kind and pin detail survive, and no outer
    // error is put around it.
    const auto pin = NuvloStoreError::from(NuvloStoreError::pinError(NuvloStoreError::PinError::alreadyPinned));
    EXPECT_EQ(pin.kind(), NuvloStoreError::Kind::pinError);
    EXPECT_EQ(pin.pin(), NuvloStoreError::PinError::alreadyPinned);

    // A LoadableError gets a kind of its own, and its message is kept behind the prefix "Loadable
    // error: ".
    const auto cancelled = NuvloStoreError::from(LoadableError::cancelled());
    EXPECT_EQ(cancelled.kind(), NuvloStoreError::Kind::lodableError);
    EXPECT_STREQ(cancelled.what(), "Loadable error: Canceled by user.");
    EXPECT_STREQ(NuvloStoreError::from(LoadableError::notFound()).what(), "Loadable error: Entity not found.");

    const auto api = orvane::web::APIError::httpCode(500, "boom", std::nullopt);
    const auto wrapped = NuvloStoreError::from(api);
    EXPECT_EQ(wrapped.kind(), NuvloStoreError::Kind::unexpected);
    // The API's typed error says what failed; anything untyped is called unexpected.
    EXPECT_EQ(std::string(wrapped.what()), std::string(api.what()));
    // The original error stays reachable through underlying(), so wrapping loses no detail.
    EXPECT_NE(wrapped.underlying(), nullptr);
    // This error and the API error above share the kind unexpected, so code that must tell them
    // apart cannot go by kind().
    const auto untyped = NuvloStoreError::from(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(untyped.kind(), NuvloStoreError::Kind::unexpected);
    EXPECT_STREQ(untyped.what(), "Unexpected error: disk full");
}

TEST(StoreRememberedValues, TextForms) {
    using namespace nuvlo::store::remembered;
    // The ID is written as a JSON string with its quotes, while a missing ID is the bare word
    // null, so the two forms cannot be confused.
    EXPECT_EQ(optionalIDText("w-1"), "\"w-1\"");
    EXPECT_EQ(optionalIDText(std::nullopt), "null");
    EXPECT_EQ(idMapText({{"w-1", "g-1"}, {"w-2", "g\"2"}}), R"({"w-1":"g-1","w-2":"g\"2"})");

    // Reading does not throw on text it cannot use but gives no ID: w-1 without quotes is not
    // JSON, and {} and 42 are JSON of the wrong type.
    const struct {
        std::string text;
        std::optional<std::string> id;
    } ids[] = {{"\"w-1\"", "w-1"}, {"null", std::nullopt}, {"w-1", std::nullopt}, {"{}", std::nullopt}, {"", std::nullopt}, {"42", std::nullopt}};
    for (const auto& c : ids) EXPECT_EQ(optionalIDFromText(c.text), c.id) << c.text;

    // One value of the wrong type empties the whole map: {"w-1":1} yields no entry. Damaged text
    // and an empty map therefore read the same.
    const struct {
        std::string text;
        IDMap map;
    } maps[] = {{R"({"w-1":"g-1"})", {{"w-1", "g-1"}}}, {"[:]", {}}, {"null", {}}, {R"({"w-1":1})", {}}, {"[\"a\"]", {}}};
    for (const auto& c : maps) EXPECT_EQ(idMapFromText(c.text), c.map) << c.text;
}

}  // namespace
