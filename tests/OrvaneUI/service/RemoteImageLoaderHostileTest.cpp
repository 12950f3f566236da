// The remote image loader against peers that trickle, sit on private addresses, or send many
// large images at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/ImageTestServer.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "support/HostileTLSServer.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;
using Kind = ImageLoadError::Kind;
using nuvlo::testing::HostileTLSServer;
using nuvlo::testing::runTask;

std::optional<Kind> failureOf(QCoro::Task<QImage> load) {
    try {
        runTask(std::move(load));
        return std::nullopt;
    } catch (const ImageLoadError& error) {
        return error.kind();
    }
}

// Six images that trickle a byte at a time hold every connection the network layer opens to
// their host; each ends at the loader's time limit, and an image of the same host behind them
// then loads.
TEST(RemoteImageLoaderAgainstHostilePeers, TricklingImagesEndAtTheTimeLimitAndFreeTheirHost) {
    const QByteArray picture = testing::encoded(testing::twoToneImage(64, 48), "PNG");
    std::vector<std::unique_ptr<QTimer>> drips;
    HostileTLSServer server([&](QSslSocket& socket, const QByteArray& head) {
        if (head.startsWith("GET /good.png")) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                         QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
            return;
        }
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n" + picture.left(16));
        auto& drip = drips.emplace_back(std::make_unique<QTimer>());
        QObject::connect(drip.get(), &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        drip->start(20);
    });
    RemoteImageLoader::Options options;
    options.allowPrivateAddresses = true;  // the hostile server is on loopback
    options.timeLimit = 1500ms;
    RemoteImageLoader loader(nullptr, nuvlo::platform::verifiedTLSConfiguration(), options);

    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<QCoro::Task<QImage>> trickling;
    for (int i = 0; i < 6; ++i) {
        trickling.push_back(loader.load(QUrl(QString::fromStdString(server.url("/slow" + std::to_string(i) + ".png")))));
    }
    QCoro::Task<QImage> good = loader.load(QUrl(QString::fromStdString(server.url("/good.png"))));
    EXPECT_EQ(runTask(std::move(good), 20s).size(), QSize(64, 48));
    for (auto& load : trickling) EXPECT_EQ(failureOf(std::move(load)), Kind::timedOut);
    EXPECT_LT(elapsed.elapsed(), 10'000);
}

// The address rule of the page fetcher: an image on this machine or a private network is never
// requested, named by address or by a host name that resolves there.
TEST(RemoteImageLoaderAgainstHostilePeers, ImagesOnPrivateAddressesAreNeverRequested) {
    int requests = 0;
    HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) {
        ++requests;
        socket.write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    RemoteImageLoader loader(nullptr, nuvlo::platform::verifiedTLSConfiguration());
    QUrl url(QString::fromStdString(server.url("/cover.png")));
    EXPECT_EQ(failureOf(loader.load(url)), Kind::refusedAddress);
    url.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(failureOf(loader.load(url)), Kind::refusedAddress);
    EXPECT_EQ(requests, 0);
}

// Many large images arriving together are decoded a few at a time, within the budget of
// decoded bytes, and all of them still load.
TEST(RemoteImageLoaderAgainstHostilePeers, LargeDecodesRunAFewAtATimeWithinTheirBudget) {
    testing::ImageTestServer server;
    constexpr int kImages = 8;
    constexpr std::int64_t kDecoded = 2000LL * 2000 * 4;
    for (int i = 0; i < kImages; ++i) {
        server.add(QStringLiteral("large%1.png").arg(i), testing::encoded(testing::twoToneImage(2000, 2000), "PNG"));
    }
    RemoteImageLoader::Options options;
    options.allowPlainHTTP = true;
    options.allowPrivateAddresses = true;
    options.maxConcurrentDecodes = 3;
    options.maxDecodingBytes = 2 * kDecoded;  // two at a time, though three would be allowed
    options.cacheCapacityBytes = 0;
    RemoteImageLoader loader(nullptr, nuvlo::platform::verifiedTLSConfiguration(), options);
    std::vector<QCoro::Task<QImage>> loads;
    for (int i = 0; i < kImages; ++i) loads.push_back(loader.load(server.url(QStringLiteral("large%1.png").arg(i))));
    for (auto& load : loads) EXPECT_EQ(runTask(std::move(load), 60s).size(), QSize(2000, 2000));
    EXPECT_GE(loader.decodes().peakRunning(), 1);
    EXPECT_LE(loader.decodes().peakRunning(), 2);
    EXPECT_LE(loader.decodes().peakBytes(), options.maxDecodingBytes);
    EXPECT_EQ(loader.decodes().running(), 0);
    EXPECT_EQ(loader.decodes().runningBytes(), 0);
}

}  // namespace
}  // namespace orvane::ui
