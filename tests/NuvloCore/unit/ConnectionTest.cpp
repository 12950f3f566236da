#include <gtest/gtest.h>

#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/Connection.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::Connection;
using nuvlo::core::coding::decodeJSON;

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

TEST(Connection, RecordsDifferingOnlyInUpdateAtShareTheirIdentity) {
    const auto connection = decodeJSON<Connection>(kConnection);
    const auto updated = decodeJSON<Connection>(edited(kConnection, {{"updateAt", "300"}}));
    EXPECT_NE(connection, updated);
    EXPECT_EQ(connection.id(), updated.id());
    EXPECT_EQ(hashOf(connection), hashOf(decodeJSON<Connection>(kConnection)));
}

}  // namespace
