// Uploads through NuvloAWSProvider to the local service, whose independent signer checks every
// signature; credentials come from its identity pool.
#include <gtest/gtest.h>

#include <regex>

#include "NuvloAWS/Client/AWSClient.h"
#include "NuvloAWS/Credentials/CognitoIdentityClient.h"
#include "NuvloAWS/Credentials/CredentialsProvider.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloAWS/S3/S3Client.h"
#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/URLError.h"
#include "NuvloAWS/service/LocalService.h"
#include "Platform/Runtime/SystemClock.h"

namespace {

using namespace nuvlo::aws;
using namespace std::chrono_literals;
using nuvlo::aws::testing::LocalService;
using nuvlo::aws::testing::runTask;
using nuvlo::runtime::ManualClock;

const std::string kBucket = "nuvlo-test";

QByteArray imageBytes(int size = 70'000) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; bytes.size() < size; ++i) bytes.append(static_cast<char>((i * 7919) >> 3));
    return bytes;
}

class UploadTest : public ::testing::Test {
protected:
    void SetUp() override { service().reset(); }
    static LocalService& service() { return LocalService::instance(); }

    // The provider against the local service. With a manual clock the HTTP time-outs are long,
    // so only what a test means to time (back-off, key lifetime) moves with it.
    static NuvloAWSProvider::Options options(nuvlo::runtime::Clock* clock = nullptr) {
        NuvloAWSProvider::Options options;
        const auto deployment = ObjectStorageConfiguration::fromDeployment();
        options.configuration = {deployment.region, deployment.identityPoolID, service().origin("identity"),
                                 service().origin("resource")};
        const std::string assets = "127.0.0.1:" + std::to_string(service().port("resource"));
        options.location = {[] { return kBucket; }, [assets] { return assets; }};
        options.clock = clock;
        options.retryPolicy.jitter = [] { return 1.0; };
        if (clock) options.http.timeouts = {600s, 600s};
        return options;
    }

    static boost::json::array storedObjects() { return service().control("storage-objects").as_array(); }
    static std::size_t uploads() { return service().countRequests("resource", "PUT"); }
    static std::size_t getIDCalls() {
        return service().countRequests("identity", "POST", "AWSCognitoIdentityService.GetId");
    }
    static std::size_t credentialCalls() {
        return service().countRequests("identity", "POST", "AWSCognitoIdentityService.GetCredentialsForIdentity");
    }
    static std::vector<std::string> uploadAccessKeys() {
        std::vector<std::string> keys;
        for (const auto& request : service().requests("resource")) {
            if (request.at("method").as_string() != "PUT") continue;
            const std::string authorization(request.at("headers").at("authorization").as_string());
            std::smatch match;
            std::regex_search(authorization, match, std::regex("Credential=([A-Z0-9]+)/"));
            keys.push_back(match[1]);
        }
        return keys;
    }

    template <class Error, class T>
    static Error errorOf(QCoro::Task<T> task, ManualClock* clock = nullptr) {
        try {
            runTask(std::move(task), clock);
        } catch (const Error& error) {
            return error;
        }
        throw std::runtime_error("the task did not fail with the expected error");
    }
};

TEST_F(UploadTest, StoresSignedUploadsAndServesThemAtTheirPublicURL) {
    NuvloAWSProvider provider(options());
    const auto image = imageBytes();
    // Concurrent uploads share one identity and one set of keys.
    auto first = provider.upload(image, FileType::resource("u1", "w1", "shot-1"), "png");
    auto second = provider.upload(image, FileType::resource("u1", "w1", "shot-2"), "png");
    auto third = provider.upload(image, FileType::userAvatar("u 1"), "png");
    const QUrl urls[] = {runTask(std::move(first)), runTask(std::move(second)), runTask(std::move(third))};

    EXPECT_EQ(getIDCalls(), 1u);
    EXPECT_EQ(credentialCalls(), 1u);
    const auto stored = storedObjects();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& object : stored) {
        EXPECT_EQ(object.at("bucket").as_string(), kBucket);
        EXPECT_EQ(object.at("contentType").as_string(), "image/png");
        EXPECT_EQ(object.at("size").to_number<int>(), image.size());
    }
    const std::string resourcePrefix = "https://127.0.0.1:" + std::to_string(service().port("resource")) + "/upload/users/u1/workspaces/w1/";
    EXPECT_TRUE(urls[0].toString().toStdString().starts_with(resourcePrefix)) << urls[0].toString().toStdString();
    EXPECT_TRUE(urls[0].toString().endsWith("/shot-1.png"));
    EXPECT_TRUE(urls[2].toString(QUrl::FullyEncoded).contains("/upload/avatars/users/u%201_"));

    for (const auto& url : urls) {
        HTTPRequest get{"GET", url.path(QUrl::FullyEncoded).toStdString(), {{"Host", service().endpoint("resource").hostHeader()}}, {}};
        const auto served = runTask(service().http().send(service().endpoint("resource"), get));
        EXPECT_EQ(served.status, 200) << url.toString().toStdString();
        EXPECT_EQ(served.body, image.toStdString());
        EXPECT_EQ(served.header("Content-Type"), "image/png");
    }
}

TEST_F(UploadTest, ReadsTheBucketOnceAndTheAssetsHostAtEveryUpload) {
    auto settings = options();
    auto bucket = std::make_shared<std::string>("first-bucket");
    auto assets = std::make_shared<std::string>("assets-one.example");
    settings.location = {[bucket] { return *bucket; }, [assets] { return *assets; }};
    NuvloAWSProvider provider(settings);
    *bucket = "second-bucket";
    const auto first = runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "a"), "png"));
    *assets = "assets-two.example";
    const auto second = runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "b"), "png"));
    EXPECT_EQ(first.host().toStdString(), "assets-one.example");
    EXPECT_EQ(second.host().toStdString(), "assets-two.example");
    for (const auto& object : storedObjects()) EXPECT_EQ(object.at("bucket").as_string(), "first-bucket");
}

TEST_F(UploadTest, AWrongSecretIsRefusedWithTheParsedErrorAndNotRetried) {
    auto http = std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    CognitoIdentityClient identity(http, service().endpoint("identity"), RetryPolicy{});
    const auto identityID = runTask(identity.getID(ObjectStorageConfiguration::fromDeployment().identityPoolID));
    auto keys = runTask(identity.getCredentialsForIdentity(identityID));
    keys.secretAccessKey[0] = keys.secretAccessKey[0] == 'A' ? 'B' : 'A';

    auto withWrongSecret = options();
    withWrongSecret.credentials = [keys] { return std::make_shared<StaticCredentialsProvider>(keys); };
    NuvloAWSProvider provider(withWrongSecret);
    const auto error = errorOf<S3Error>(provider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));
    EXPECT_EQ(error.httpStatus(), 403);
    EXPECT_EQ(error.code(), S3ErrorCode::signatureDoesNotMatch);
    EXPECT_FALSE(error.requestID().empty());
    EXPECT_TRUE(error.resource().starts_with("/" + kBucket + "/upload/users/u1/workspaces/w1/"));
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(storedObjects().empty());
}

TEST_F(UploadTest, RetriesDroppedConnectionsWithBackOffOnTheClock) {
    ManualClock clock(nuvlo::runtime::Date::now());
    NuvloAWSProvider provider(options(&clock));
    service().control("storage-fail", {{"count", 2}, {"mode", "drop"}});
    const auto start = clock.now();
    const auto url = runTask(provider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"), &clock);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(uploads(), 3u);
    EXPECT_EQ(storedObjects().size(), 1u);
    EXPECT_GE(clock.now() - start, 3s);  // 1 s, then 2 s with the jitter at its top
}

TEST_F(UploadTest, GivesUpAfterFourRetriesWithTheLastError) {
    ManualClock clock(nuvlo::runtime::Date::now());
    NuvloAWSProvider provider(options(&clock));
    service().control("storage-fail", {{"count", 10}, {"status", 503}, {"code", "SlowDown"}});
    const auto error = errorOf<S3Error>(provider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"), &clock);
    EXPECT_EQ(error.code(), S3ErrorCode::slowDown);
    EXPECT_EQ(error.httpStatus(), 503);
    EXPECT_EQ(uploads(), 5u);
}

TEST_F(UploadTest, RefreshesKeysBeforeTheyExpireByTheClock) {
    ManualClock clock(nuvlo::runtime::Date::now());
    NuvloAWSProvider provider(options(&clock));
    const auto upload = [&] { runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "shot"), "png"), &clock); };
    upload();
    clock.advance(50min);  // keys live an hour; still well before the refresh margin
    upload();
    EXPECT_EQ(credentialCalls(), 1u);
    clock.advance(6min);  // within five minutes of expiry
    upload();
    EXPECT_EQ(getIDCalls(), 1u);
    EXPECT_EQ(credentialCalls(), 2u);
    const auto keys = uploadAccessKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
}

TEST_F(UploadTest, ReplacesKeysTheServiceSaysHaveExpired) {
    NuvloAWSProvider provider(options());
    runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "a"), "png"));
    service().control("identity-expire");
    runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "b"), "png"));
    EXPECT_EQ(uploads(), 3u);  // one refused with ExpiredToken, then repeated with new keys
    EXPECT_EQ(credentialCalls(), 2u);
    EXPECT_EQ(storedObjects().size(), 2u);
}

TEST_F(UploadTest, NamesThatCannotFormAKeyOrURLFailBeforeAnythingIsSent) {
    NuvloAWSProvider provider(options());
    const std::vector<std::pair<FileType, std::string>> refused{
        {FileType::resource("u1", "w1", "../../other"), "png"},
        {FileType::resource("u1", "w1", "a/b"), "png"},
        {FileType::resource("u1", "", "shot"), "png"},
        {FileType::groupCover("w1", ".."), "png"},
        {FileType::resource("u1", "w1", "shot"), "png\r\n"},
    };
    for (const auto& [type, extension] : refused) {
        EXPECT_EQ(errorOf<URLError>(provider.upload(imageBytes(), type, extension)).code(), URLError::Code::badURL);
    }
    auto badAssets = options();
    badAssets.location.assetsDomain = [] { return std::string("assets host with spaces"); };
    NuvloAWSProvider badAssetsProvider(badAssets);
    errorOf<URLError>(badAssetsProvider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));
    auto noBucket = options();
    noBucket.location.bucket = [] { return std::string(); };
    NuvloAWSProvider noBucketProvider(noBucket);
    errorOf<URLError>(noBucketProvider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));

    EXPECT_TRUE(service().requests("resource").empty());
    EXPECT_TRUE(service().requests("identity").empty());
    EXPECT_TRUE(storedObjects().empty());
}

TEST_F(UploadTest, RestartReplacesTheClientWhileStartedUploadsFinishOnTheOld) {
    NuvloAWSProvider provider(options());
    const auto before = provider.s3();
    auto started = provider.upload(imageBytes(), FileType::resource("u1", "w1", "before"), "png");
    runTask(provider.restart());
    EXPECT_NE(provider.s3(), before);
    runTask(std::move(started));
    runTask(provider.upload(imageBytes(), FileType::resource("u1", "w1", "after"), "png"));
    EXPECT_EQ(getIDCalls(), 2u);  // a new client has a new identity
    EXPECT_EQ(storedObjects().size(), 2u);

    // A client whose shutdown fails stays in place and goes on working.
    const auto current = provider.s3();
    runTask(current->client()->shutdown());
    runTask(provider.restart());
    EXPECT_EQ(provider.s3(), current);
    runTask(provider.upload(imageBytes(), FileType::resource("u1", "w1", "kept"), "png"));
    EXPECT_EQ(storedObjects().size(), 3u);
}

}  // namespace
