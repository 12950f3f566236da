/*
 * Runs the image loader against a local https service and, for plain http, a small test server. It
 * checks which URLs are accepted, how each kind of bad image fails, and when pictures are kept in
 * memory or let go. Loads are tasks that runTask() drives to their end; failureOf() turns a thrown
 * ImageLoadError into its kind. Many checks count the requests the servers saw, so the records are
 * cleared just before the step being counted.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include <sys/resource.h>

#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/ImageTestServer.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using Kind = ImageLoadError::Kind;
using nuvlo::testing::runTask;

// The path is appended to the service's address as it stands, so it must begin with a slash.
QUrl imageURL(const QString& path) { return QUrl(QString::fromStdString(nuvlo::testing::serviceURL("web")) + path); }

// The largest resident size this process has had, in megabytes.
long peakMegabytes() {
    // Linux reports ru_maxrss in kilobytes, hence the division. The value is a high-water mark
    // that never falls, so a difference between two calls shows only new peaks, even if the memory
    // has been freed since.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A load that succeeds gives nullopt, which equals no kind, so an unexpected success fails the
// comparison. Exceptions of other types are not caught and fail the test by themselves.
std::optional<Kind> failureOf(RemoteImageLoader& loader, const QUrl& url,
                              RemoteImageLoader::CachePolicy policy = RemoteImageLoader::CachePolicy::useCache) {
    try {
        runTask(loader.load(url, policy));
        return std::nullopt;
    } catch (const ImageLoadError& error) {
        return error.kind();
    }
}

class RemoteImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }

    // Called from the initializer of `loader`, while the fixture is still being constructed, so it
    // must not depend on members set up later or on SetUp().
    RemoteImageLoader::Options options() {
        RemoteImageLoader::Options options;
        options.limits.maxBytes = 1024 * 1024;
        options.allowPrivateAddresses = true;  // the local service is on loopback
        return options;
    }

    RemoteImageLoader loader{nullptr, nuvlo::platform::verifiedTLSConfiguration(), options()};
};

TEST_F(RemoteImageLoaderTest, LoadsPNGAndJPEGOverHTTPSAndFollowsARedirectToAnotherImage) {
    struct Case {
        const char* path;
        QSize size;
    };
    const Case cases[] = {
        {"/test-images/picture.png", {64, 48}},
        {"/test-images/picture.jpg", {48, 32}},
        {"/test-images/wide.png", {200, 100}},
        {"/test-images/redirect-to-picture", {64, 48}},
    };
    for (const Case& c : cases) {
        // The redirect case is recognised by its size: 64 x 48 is what picture.png has.
        const QImage image = runTask(loader.load(imageURL(c.path)));
        EXPECT_EQ(image.size(), c.size) << c.path;
    }
    const QImage picture = runTask(loader.load(imageURL("/test-images/picture.png")));
    // One sample near each side of the 64-wide picture shows that the pixels were decoded in
    // place, not just the size.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(220, 60, 40));
    EXPECT_EQ(picture.pixelColor(60, 5), QColor(40, 90, 220));
}

TEST_F(RemoteImageLoaderTest, EveryBadImageEndsInAnErrorWithoutGrowingTheCacheOrMemory) {
    struct Case {
        const char* path;
        Kind expected;
    };
    const Case cases[] = {
        {"/test-images/missing.png", Kind::httpStatus},
        {"/test-images/truncated.png", Kind::undecodable},
        {"/test-images/not-an-image.png", Kind::undecodable},
        {"/test-images/bomb.png", Kind::tooManyPixels},
        {"/test-images/large.png", Kind::tooLarge},         // announced by its length
        {"/test-images-stream/large.png", Kind::tooLarge},  // counted as it arrives
        {"/test-images/redirect-to-file", Kind::unsupportedScheme},
        {"/test-images/redirect-to-ftp", Kind::unsupportedScheme},
        {"/test-images/redirect-to-data", Kind::unsupportedScheme},
    };
    // Taken before the loop, so peaks reached by earlier tests in this process are not counted.
    const long before = peakMegabytes();
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(loader, imageURL(c.path)), c.expected) << c.path;
        // And again: a failure is not remembered as an image.
        EXPECT_EQ(failureOf(loader, imageURL(c.path)), c.expected) << c.path;
    }
    // Nine cases, each loaded twice, make 18 failures, and none may leave an entry behind.
    EXPECT_EQ(loader.cachedCount(), 0);
    EXPECT_EQ(loader.cachedBytes(), 0);
    // Decoding the bomb would have needed 10 GB; nothing near that may have been allocated.
    EXPECT_LT(peakMegabytes() - before, 200);
}

TEST_F(RemoteImageLoaderTest, OnlyHTTPSIsFetchedUnlessPlainHTTPIsAllowed) {
    testing::ImageTestServer plain;
    plain.add("picture.png", testing::encoded(testing::twoToneImage(64, 48), "PNG"));
    RemoteImageLoader::Options loopback = options();
    loopback.allowPlainHTTP = true;
    // Differs from the fixture's loader only in allowing plain http, so any difference in the
    // table below comes from that option.
    RemoteImageLoader lenient(nullptr, nuvlo::platform::verifiedTLSConfiguration(), loopback);

    struct Case {
        QUrl url;
        bool byDefault;
        bool withPlainHTTP;
    };
    const Case cases[] = {
        {QUrl("file:///etc/passwd"), false, false},
        {QUrl("ftp://127.0.0.1/picture.png"), false, false},
        {QUrl("data:image/png;base64,iVBORw0KGgo="), false, false},
        {QUrl("javascript:alert(1)"), false, false},
        {QUrl("qrc:/picture.png"), false, false},
        {QUrl(""), false, false},
        {QUrl("https:///no-host.png"), false, false},
        {QUrl("http:///no-host.png"), false, false},
        {QUrl("http://example.org/a.png"), false, true},
        {QUrl("HTTP://example.org/a.png"), false, true},
        {QUrl("https://example.org/a.png"), true, true},
        {QUrl("HTTPS://example.org/a.png"), true, true},
    };
    nuvlo::testing::clearRecordedRequests();
    for (const Case& c : cases) {
        EXPECT_EQ(loader.accepts(c.url), c.byDefault) << c.url.toString().toStdString();
        EXPECT_EQ(lenient.accepts(c.url), c.withPlainHTTP) << c.url.toString().toStdString();
        // Only refused URLs are loaded. The example.org addresses a loader accepts are put to
        // accepts() alone, so the test never contacts an outside host.
        if (!c.byDefault) {
            EXPECT_EQ(failureOf(loader, c.url), Kind::unsupportedScheme) << c.url.toString().toStdString();
        }
        if (!c.withPlainHTTP) {
            EXPECT_EQ(failureOf(lenient, c.url), Kind::unsupportedScheme) << c.url.toString().toStdString();
        }
    }
    // Refusal has to come before any request; the record was cleared ahead of the loop, so even
    // one would show here.
    EXPECT_TRUE(nuvlo::testing::recordedRequests("web").isEmpty());

    // A plain-http server is never reached by a default loader; one that allows it loads from it.
    const QUrl overHTTP = plain.url("picture.png");
    EXPECT_EQ(failureOf(loader, overHTTP), Kind::unsupportedScheme);
    EXPECT_EQ(plain.requests(), 0);
    EXPECT_EQ(runTask(lenient.load(overHTTP)).size(), QSize(64, 48));
    EXPECT_EQ(plain.requests(), 1);

    // A redirect from https down to plain http is refused by both, and not followed.
    for (RemoteImageLoader* each : {&loader, &lenient}) {
        nuvlo::testing::clearRecordedRequests();
        EXPECT_EQ(failureOf(*each, imageURL("/test-images/redirect-to-http")), Kind::unsupportedScheme);
        // The single request is the https one that was answered with the redirect.
        EXPECT_EQ(nuvlo::testing::recordedRequests("web").size(), 1);
    }
}

TEST_F(RemoteImageLoaderTest, TheMemoryCacheAnswersRepeatsAndStaysWithinItsCap) {
    const QUrl picture = imageURL("/test-images/picture.png");
    runTask(loader.load(picture));
    // The first load filled the cache; clearing the record after it leaves only the repeat to be
    // counted.
    nuvlo::testing::clearRecordedRequests();
    runTask(loader.load(picture));
    EXPECT_TRUE(nuvlo::testing::recordedRequests("web").isEmpty()) << "served from memory";
    runTask(loader.load(picture, RemoteImageLoader::CachePolicy::reloadIgnoringCache));
    EXPECT_EQ(nuvlo::testing::recordedRequests("web").size(), 1) << "a reload fetches anew";

    // Overlapping loads of one URL share one fetch, failures included.
    loader.clearCache();
    nuvlo::testing::clearRecordedRequests();
    std::vector<QCoro::Task<QImage>> loads;
    // A QCoro task starts running when it is created, so all three loads are under way before the
    // first is waited for. Waiting inside this loop would test the cache instead of the sharing.
    for (int i = 0; i < 3; ++i) loads.push_back(loader.load(picture));
    for (std::size_t i = 0; i < loads.size(); ++i) EXPECT_EQ(runTask(std::move(loads[i])).size(), QSize(64, 48)) << i;
    EXPECT_EQ(nuvlo::testing::recordedRequests("web").size(), 1);
    const QUrl missing = imageURL("/test-images/missing.png");
    std::vector<QCoro::Task<QImage>> failing;
    for (int i = 0; i < 2; ++i) failing.push_back(loader.load(missing));
    for (auto& load : failing) EXPECT_THROW(runTask(std::move(load)), ImageLoadError);
    // The record still holds the one request for the picture, so 2 means that both failing loads
    // shared a single request.
    EXPECT_EQ(nuvlo::testing::recordedRequests("web").size(), 2);

    // Room for the 64 x 48 picture but not also for the 200 x 100 one.
    RemoteImageLoader::Options small = options();
    // At four bytes a pixel the wide picture takes 200 * 100 * 4 = 80,000 bytes, exactly the cap,
    // and the first one 64 * 48 * 4 = 12,288. Together they need 92,288, so the older picture has
    // to make way for the newer.
    small.cacheCapacityBytes = 200 * 100 * 4;
    RemoteImageLoader capped(nullptr, nuvlo::platform::verifiedTLSConfiguration(), small);
    runTask(capped.load(picture));
    runTask(capped.load(imageURL("/test-images/wide.png")));
    EXPECT_LE(capped.cachedBytes(), small.cacheCapacityBytes);
    EXPECT_TRUE(capped.isCached(imageURL("/test-images/wide.png")));
}

// A loader told to forget keeps its pictures while they are asked for, each load putting the
// forgetting off, and lets them all go once none was asked for that long.
TEST_F(RemoteImageLoaderTest, TheMemoryCacheIsLetGoOnceNoImageWasAskedForAWhile) {
    RemoteImageLoader::Options forgetting = options();
    forgetting.forgetCacheAfterIdle = std::chrono::milliseconds(400);
    // This local loader hides the fixture's member of the same name, which is why the end of the
    // test writes this->loader.
    RemoteImageLoader loader(nullptr, nuvlo::platform::verifiedTLSConfiguration(), forgetting);
    const QUrl picture = imageURL("/test-images/picture.png");
    const QUrl wide = imageURL("/test-images/wide.png");
    runTask(loader.load(picture));
    // Four waits of 150 ms add up to 600 ms, more than the 400 ms limit, but no single gap reaches
    // it. Only the wide picture is asked for here, so the first one stays because a load of any
    // image restarts the wait for the whole cache.
    for (int i = 0; i < 4; ++i) {
        nuvlo::testing::spin(std::chrono::milliseconds(150));
        runTask(loader.load(wide));
    }
    EXPECT_TRUE(loader.isCached(picture)) << "forgotten while images were still asked for";
    // Polls until the cache is empty instead of sleeping for a set time, so a late timer does not
    // fail the test.
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return loader.cachedCount() == 0; }));
    EXPECT_EQ(loader.cachedBytes(), 0);

    // Without the option nothing is let go.
    runTask(this->loader.load(picture));
    // Waits longer than the 400 ms that emptied the other loader, so a picture still cached shows
    // that the default has no such limit at this scale.
    nuvlo::testing::spin(std::chrono::milliseconds(600));
    EXPECT_TRUE(this->loader.isCached(picture));
}

}  // namespace
}  // namespace orvane::ui
