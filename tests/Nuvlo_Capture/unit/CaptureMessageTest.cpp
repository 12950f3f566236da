#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureMessage.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"

namespace {

using nuvlo::capture::captureImageLinks;
using nuvlo::capture::captureOCRMap;
using nuvlo::capture::postLinkOfReply;

TEST(CaptureImageLinks, SizeQueryIsAppendedOnceAndTheURLIsNotEncodedAgain) {
    const std::vector<QImage> images{QImage(1440, 900, QImage::Format_RGB32), QImage(800, 600, QImage::Format_RGB32)};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://a.test/u/1/caputre_0.png", "https://a.test/u/1/caputre_0.png?width=1440&height=900"},
        {"https://a.test/x.png?v=2", "https://a.test/x.png?v=2&width=1440&height=900"},
        {"https://a.test/x.png?", "https://a.test/x.png?width=1440&height=900"},
        {"https://a.test/my%20shot%2F1.png", "https://a.test/my%20shot%2F1.png?width=1440&height=900"},
        {"https://a.test/x.png#top", "https://a.test/x.png?width=1440&height=900#top"},
    };
    for (const auto& [url, link] : cases) {
        EXPECT_EQ(captureImageLinks({url}, images), std::vector<std::string>{link});
    }
    // Paired by position; the longer list's extra entries are ignored.
    EXPECT_EQ(captureImageLinks({"https://a/1", "https://a/2", "https://a/3"}, images),
              (std::vector<std::string>{"https://a/1?width=1440&height=900", "https://a/2?width=800&height=600"}));
    EXPECT_TRUE(captureImageLinks({}, images).empty());
}

TEST(CaptureOCRMap, KeysAreImageIndexes) {
    EXPECT_EQ(captureOCRMap({"first", ""}), (std::map<std::string, std::string>{{"0", "first"}, {"1", ""}}));
    EXPECT_TRUE(captureOCRMap({}).empty());
}

TEST(PostLinkOfReply, OnlyAReplyThatIsOneLinkCarriesOne) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"[Your post](https://web.test/posts/1)", "https://web.test/posts/1"},
        {"<https://web.test/posts/2>", "https://web.test/posts/2"},
        {"  [post](https://web.test/p/3)\n", "https://web.test/p/3"},
        {"[**bold** post](https://web.test/p/4)", "https://web.test/p/4"},
        {"[a](https://web.test/p/5)[b](https://web.test/p/5)", "https://web.test/p/5"},
        // Already encoded: kept, never encoded twice; a space is encoded once.
        {"[p](https://web.test/p/a%20b)", "https://web.test/p/a%20b"},
        {"[p](<https://web.test/p/a b>)", "https://web.test/p/a%20b"},
        {"plain text", std::nullopt},
        {"https://web.test/p/6", std::nullopt},
        {"see [post](https://web.test/p/7)", std::nullopt},
        {"[post](https://web.test/p/7) done", std::nullopt},
        {"[one](https://web.test/1) [two](https://web.test/2)", std::nullopt},
        {"[one](https://web.test/1)\n\n[one](https://web.test/1)", "https://web.test/1"},
        {"[](https://web.test/p/8)", std::nullopt},
        {"[run](javascript:alert(1))", std::nullopt},
        {"[file](file:///etc/passwd)", std::nullopt},
        {"[relative](/posts/9)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        const std::optional<QUrl> link = postLinkOfReply(reply);
        ASSERT_EQ(link.has_value(), expected.has_value());
        if (link) {
            EXPECT_EQ(link->toString(QUrl::FullyEncoded).toStdString(), *expected);
        }
    }
}

TEST(UploadedImageCache, DropsTheLeastRecentlyUsedCopiesPastItsByteLimit) {
    const QImage copy(100, 100, QImage::Format_RGB32);  // 40 000 bytes
    nuvlo::capture::UploadedImageCache cache(100'000);
    cache.insert("a", copy);
    cache.insert("b", copy);
    ASSERT_TRUE(cache.find("a").has_value());  // "a" is now the most recent
    cache.insert("c", copy);                   // over the limit: "b" goes
    EXPECT_TRUE(cache.find("a").has_value());
    EXPECT_FALSE(cache.find("b").has_value());
    EXPECT_TRUE(cache.find("c").has_value());
    EXPECT_EQ(cache.bytes(), 80'000u);

    cache.insert("a", QImage(10, 10, QImage::Format_RGB32));  // replacing counts the new size only
    EXPECT_EQ(cache.bytes(), 40'400u);
    cache.remove("c");
    cache.remove("missing");
    EXPECT_EQ(cache.size(), 1u);

    // A copy larger than the whole limit is still kept, alone: it is the one about to be shown.
    cache.insert("huge", QImage(400, 400, QImage::Format_RGB32));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find("huge").has_value());
}

}  // namespace
