/*
 * Checks how object keys, public URLs and MIME types are made from IDs, names and extensions, with
 * no network involved. A FileType holds the raw values, and objectKey joins them with a time and
 * an extension. publicURL then places such a key under the assets host. Keys keep their text as it
 * is, and percent-encoding belongs to the URL step. Input that cannot form a key or a host ends in
 * a URLError.
 */
#include <gtest/gtest.h>

#include <regex>

#include "NuvloAWS/ContentType.h"
#include "NuvloAWS/FileType.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloAWS/URLError.h"

namespace {

using namespace nuvlo::aws;

// A fixed time makes the expected keys constant: 1,700,000,000.1234 s appears in them as
// 1700000000123, whole milliseconds with the remaining 0.4 ms dropped.
const nuvlo::runtime::Date kNow = nuvlo::runtime::Date::fromSecondsSince1970(1'700'000'000.1234);
const std::string kUUID = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

TEST(FileType, KeysFollowTheLayoutOfEachKind) {
    const std::vector<std::pair<FileType, std::string>> cases{
        {FileType::userAvatar("u1"), "upload/avatars/users/u1_" + kUUID + "\\.png"},
        {FileType::userCover("u1"), "upload/covers/users/u1_" + kUUID + "\\.png"},
        {FileType::workspaceLogo("w1"), "upload/avatars/workspaces/w1_" + kUUID + "\\.png"},
        {FileType::groupCover("w1", "g1"), "upload/covers/workspaces/w1/g1_" + kUUID + "\\.png"},
        {FileType::resource("u1", "w1", "shot"), "upload/users/u1/workspaces/w1/1700000000123/shot\\.png"},
    };
    for (const auto& [type, pattern] : cases) {
        const auto key = type.objectKey(kNow, "png");
        // regex_match must cover the whole key, so extra text at either end fails too.
        EXPECT_TRUE(std::regex_match(key, std::regex(pattern))) << key;
    }
}

TEST(FileType, EachKeyIsNewUnlessItHasNoUUID) {
    const auto avatar = FileType::userAvatar("u1");
    EXPECT_NE(avatar.objectKey(kNow, "png"), avatar.objectKey(kNow, "png"));
    const auto resource = FileType::resource("u1", "w1", "shot");
    // With no UUID in it, this key depends on its inputs alone: the same name within the same
    // millisecond gives the same key.
    EXPECT_EQ(resource.objectKey(kNow, "png"), resource.objectKey(kNow, "png"));
    EXPECT_TRUE(resource.objectKey(kNow, "").ends_with("/shot."));
    // IDs and names go in as they are (a space included); URLs encode them.
    EXPECT_EQ(FileType::resource("u 1", "w1", "my shot").objectKey(kNow, "png"),
              "upload/users/u 1/workspaces/w1/1700000000123/my shot.png");
}

TEST(FileType, RefusesValuesThatCannotBeOneKeySegment) {
    // Building these values does not throw; the check happens in objectKey. The lone byte C3 opens
    // a two-byte UTF-8 character that never ends, and 1,100 letters exceed S3's limit of 1,024
    // bytes for a key.
    const std::vector<FileType> refused{
        FileType::resource("u1", "w1", "a/b"),     FileType::resource("u1", "w1", ".."),
        FileType::resource("u1", "w1", ""),        FileType::resource("../u1", "w1", "x"),
        FileType::groupCover("w1", "."),           FileType::userAvatar("u1\n"),
        FileType::userAvatar(std::string("\xC3", 1)), FileType::workspaceLogo(""),
        FileType::resource("u1", "w1", std::string(1100, 'n')),
    };
    for (const auto& type : refused) {
        EXPECT_THROW(type.objectKey(kNow, "png"), URLError) << type.values().back();
    }
    EXPECT_THROW(FileType::resource("u1", "w1", "x").objectKey(kNow, "png/../x"), URLError);
}

TEST(PublicURL, EncodesEachSegmentUnderTheAssetsHost) {
    // Left raw, '#' would start a fragment and '?' a query, cutting the path short; the slashes
    // stay as separators.
    const auto url = NuvloAWSProvider::publicURL("assets.example.com", "upload/users/u 1/workspaces/w1/1/shot#1?.png");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(),
              "https://assets.example.com/upload/users/u%201/workspaces/w1/1/shot%231%3F.png");
    EXPECT_EQ(NuvloAWSProvider::publicURL("127.0.0.1:18444", "upload/x.png").toString().toStdString(),
              "https://127.0.0.1:18444/upload/x.png");
    // A port is accepted above, but user information, a query, a fragment or a scheme would change
    // the meaning of the URL built around the host.
    for (const std::string host : {"", "bad host", "user@host", "host?q=1", "host#f", "https://host"}) {
        EXPECT_THROW(NuvloAWSProvider::publicURL(host, "upload/x.png"), URLError) << host;
    }
}

TEST(ContentType, IsTheMIMETypeOfTheExtension) {
    EXPECT_EQ(contentTypeForExtension("png"), "image/png");
    EXPECT_EQ(contentTypeForExtension("JPG"), "image/jpeg");
    EXPECT_EQ(contentTypeForExtension("unknown"), std::nullopt);
}

}  // namespace
