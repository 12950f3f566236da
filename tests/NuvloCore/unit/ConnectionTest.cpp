/*
 * Checks the JSON form of a Connection and how records are matched inside a page. A record is
 * decoded from one fixture, edited copies serve as newer or foreign records, and the page
 * operations show where the id decides and where the whole record does.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/Connection.h"
#include "OrvaneEssentials/Collections.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::Connection;
using nuvlo::core::coding::decodeJSON;

// The value of helpDocUrl is kept as plain text and isn't required to be a URL.
constexpr std::string_view kConnection =
    R"({"supportedConnectionId":"c1","name":"Drive","type":"storage","icon":"drive.svg","helpDocUrl":"not a url",)"
    R"("description":{"en":"Files","zh":"文件"},"createAt":100,"updateAt":200})";

TEST(Connection, RoundTripsEveryKey) {
    expectRoundTrip<Connection>(kConnection);
    const auto connection = decodeJSON<Connection>(kConnection);
    EXPECT_EQ(connection.id(), "c1");
    EXPECT_EQ(connection.helpDocURL, "not a url");
    const auto page = decodeJSON<nuvlo::core::AnyStreamable<Connection>>(R"({"items":[)" + std::string(kConnection) + "]}");
    EXPECT_EQ(page.items.at(0), connection);
}

TEST(Connection, DecodeFailures) {
    // The readOrder row lacks both icon and name, and the error reports name, so that key is read
    // before icon.
    expectDecodeFailures<Connection>({
        {"descriptionWithoutZh", without(kConnection, {"description.zh"}), keyNotFound, "description.zh"},
        {"idInOtherCase",
         edited(without(kConnection, {"supportedConnectionId"}), {{"supportedConnectionID", R"("c1")"}}),
         keyNotFound, "supportedConnectionId"},
        {"nullUpdateAt", edited(kConnection, {{"updateAt", "null"}}), valueNotFound, "updateAt"},
        {"typeOfWrongType", edited(kConnection, {{"type", "3"}}), typeMismatch, "type"},
        {"readOrder", without(kConnection, {"icon", "name"}), keyNotFound, "name"},
    });
}

// The identity is what a page matches items by: a newer version of a record replaces the old
// one in place, while merging pages (by whole-record equality) keeps both versions.
TEST(Connection, RecordsDifferingOnlyInUpdateAtShareTheirIdentity) {
    const auto connection = decodeJSON<Connection>(kConnection);
    const auto updated = decodeJSON<Connection>(edited(kConnection, {{"updateAt", "300"}}));
    const auto other = decodeJSON<Connection>(edited(kConnection, {{"supportedConnectionId", R"("c2")"}}));
    EXPECT_NE(connection, updated);
    EXPECT_EQ(hashOf(connection), hashOf(decodeJSON<Connection>(kConnection)));

    const nuvlo::core::AnyStreamable<Connection> page{{other, connection}, std::nullopt};
    EXPECT_EQ(page.updating(updated).items, (std::vector<Connection>{other, updated}));
    // No item has the id c3, so the page comes back unchanged: updating doesn't insert.
    EXPECT_EQ(page.updating(decodeJSON<Connection>(edited(kConnection, {{"supportedConnectionId", R"("c3")"}}))).items,
              page.items);
    EXPECT_EQ(page.appending({{updated}, std::nullopt}, false).items, (std::vector<Connection>{other, connection, updated}));
    // With true, the last of two records sharing an id stays, at its own position: connection is
    // dropped from the front and updated remains behind other.
    EXPECT_EQ(orvane::essentials::removingDuplicateIDs(std::vector<Connection>{connection, other, updated}, true),
              (std::vector<Connection>{other, updated}));
}

}  // namespace
