// Uploads through NuvloAWSProvider to the local service, whose independent signer checks every
// signature; credentials come from its identity pool.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <regex>

#include "NuvloAWS/Client/AWSClient.h"
#include "NuvloAWS/Credentials/CognitoIdentityClient.h"
#include "NuvloAWS/Credentials/CredentialsProvider.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloAWS/S3/S3Client.h"
#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/URLError.h"
#include "Platform/Runtime/SystemClock.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::aws;
using namespace std::chrono_literals;
using nuvlo::runtime::ManualClock;
using nuvlo::testing::control;
using nuvlo::testing::runTask;
using nuvlo::testing::serviceURL;

const std::string kBucket = "nuvlo-test";

// Returns the eight-byte PNG signature followed by a fixed pattern, so equal sizes give equal
// bytes and a download can be compared with what was uploaded. A size below 8 still gives the 8
// signature bytes. The product i * 7919 fits an int up to about 271,000 bytes; the default size
// reaches about 554 million.
QByteArray imageBytes(int size = 70'000) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; bytes.size() < size; ++i) bytes.append(static_cast<char>((i * 7919) >> 3));
    return bytes;
}

// The requests of one family and method the service has recorded; with `target`, only those
// naming that operation.
std::size_t countRequests(const std::string& role, const std::string& method, const std::string& target = {}) {
    std::size_t count = 0;
    for (const auto& entry : nuvlo::testing::recordedRequests(role)) {
        const QJsonObject request = entry.toObject();
        if (request["method"].toString().toStdString() != method) continue;
        // A member that is absent reads as an empty string, so a request without this header just
        // fails to match and needs no separate check.
        if (!target.empty() && request["headers"].toObject()["x-amz-target"].toString().toStdString() != target) continue;
        ++count;
    }
    return count;
}

// Judges the provider mostly from the service's side: the recorded requests show what was sent and
// how often, and the stored objects show what was accepted. Comparing the two reveals retries and
// refusals that the returned URL does not.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }

    // The provider against the local service. With a manual clock the HTTP time-outs are long,
    // so only what a test means to time (back-off, key lifetime) moves with it.
    static NuvloAWSProvider::Options options(nuvlo::runtime::Clock* clock = nullptr) {
        NuvloAWSProvider::Options options;
        const auto deployment = ObjectStorageConfiguration::fromDeployment();
        // Region and identity pool are the deployment's own, while both endpoints point to the
        // local service, so no request of these tests goes to the deployed one.
        options.configuration = {deployment.region, deployment.identityPoolID, serviceURL("identity"),
                                 serviceURL("resource")};
        const std::string assets = nuvlo::testing::serviceHost("resource");
        // The host is captured by value because the function is called long after this one has
        // returned.
        options.location = {[] { return kBucket; }, [assets] { return assets; }};
        options.clock = clock;
        // A constant factor takes the randomness out of the back-off, so the waits can be checked
        // by number.
        options.retryPolicy.jitter = [] { return 1.0; };
        // 600 s is far above the few seconds of back-off, so moving the clock through a wait does
        // not end a request that is still in progress.
        if (clock) options.http.timeouts = {600s, 600s};
        return options;
    }

    static QJsonArray storedObjects() { return control("storage-objects").toArray(); }
    // Counts PUT requests that arrived, including refused and dropped ones, so it can be higher
    // than the number of stored objects.
    static std::size_t uploads() { return countRequests("resource", "PUT"); }
    // Both identity operations are POSTs to the same role; only the target header tells them
    // apart.
    static std::size_t getIDCalls() { return countRequests("identity", "POST", "AWSCognitoIdentityService.GetId"); }
    static std::size_t credentialCalls() {
        return countRequests("identity", "POST", "AWSCognitoIdentityService.GetCredentialsForIdentity");
    }
    // Lists the access key that signed each PUT, in the order of the service's record. An
    // authorization value containing "Credential=ABC1/" gives "ABC1". A header that does not match
    // adds an empty string, so the list still has one entry for each PUT.
    static std::vector<std::string> uploadAccessKeys() {
        std::vector<std::string> keys;
        for (const auto& entry : nuvlo::testing::recordedRequests("resource")) {
            const QJsonObject request = entry.toObject();
            if (request["method"].toString() != "PUT") continue;
            const std::string authorization = request["headers"].toObject()["authorization"].toString().toStdString();
            std::smatch match;
            std::regex_search(authorization, match, std::regex("Credential=([A-Z0-9]+)/"));
            keys.push_back(match[1]);
        }
        return keys;
    }

    // Error is named by the caller and T is deduced from the task. An exception of another type is
    // not caught and fails the test with its own message, and a task that succeeds ends in the
    // runtime_error below.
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
    // QCoro tasks start running when they are called, so all three uploads are under way before
    // the first is waited for. Running each to its end before creating the next would leave the
    // sharing of keys between concurrent uploads untested.
    const QUrl urls[] = {runTask(std::move(first)), runTask(std::move(second)), runTask(std::move(third))};

    EXPECT_EQ(getIDCalls(), 1u);
    EXPECT_EQ(credentialCalls(), 1u);
    const auto stored = storedObjects();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& entry : stored) {
        const QJsonObject object = entry.toObject();
        EXPECT_EQ(object["bucket"].toString().toStdString(), kBucket);
        EXPECT_EQ(object["contentType"].toString(), "image/png");
        EXPECT_EQ(object["size"].toInt(), image.size());
    }
    const std::string resourcePrefix = serviceURL("resource") + "/upload/users/u1/workspaces/w1/";
    EXPECT_TRUE(urls[0].toString().toStdString().starts_with(resourcePrefix)) << urls[0].toString().toStdString();
    // A time segment stands between the prefix and the file name, so the two ends are compared and
    // the middle is left open.
    EXPECT_TRUE(urls[0].toString().endsWith("/shot-1.png"));
    // The default toString shows %20 as a space, so the encoded form is asked for explicitly. The
    // underscore comes before the UUID.
    EXPECT_TRUE(urls[2].toString(QUrl::FullyEncoded).contains("/upload/avatars/users/u%201_"));

    // A separate client with plain unsigned GETs shows that the returned URLs need no credentials.
    HTTPClient http(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    const auto resource = Endpoint::parse(serviceURL("resource"));
    for (const auto& url : urls) {
        // The target must be the encoded path: the avatar's key contains a space, and a space in a
        // request target is refused when the head is written.
        HTTPRequest get{"GET", url.path(QUrl::FullyEncoded).toStdString(), {{"Host", resource.hostHeader()}}, {}};
        const auto served = runTask(http.send(resource, get));
        EXPECT_EQ(served.status, 200) << url.toString().toStdString();
        EXPECT_EQ(served.body, image.toStdString());
        EXPECT_EQ(served.header("Content-Type"), "image/png");
    }
}

TEST_F(UploadTest, ABodyManyTimesTheSendWindowArrivesWhole) {
    // Sent in pieces behind a hash taken before the first byte: a piece lost, repeated or sent
    // out of order fails the service's payload-hash check or changes the stored object's MD5.
    NuvloAWSProvider provider(options());
    // 12,582,915 bytes; the odd 3 leave a short tail that does not end on a power-of-two boundary.
    // The array can start uninitialized because the loop below writes each byte.
    QByteArray body(12 * 1024 * 1024 + 3, Qt::Uninitialized);
    // A xorshift generator with a fixed seed gives the same body on each run, without the short
    // repeats that could hide swapped pieces. The seed must not be zero, since zero would stay
    // zero through all three steps.
    std::uint32_t state = 2463534242u;
    for (auto& byte : body) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    runTask(provider.upload(body, FileType::resource("u1", "w1", "large"), "png"));
    const auto stored = storedObjects();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].toObject()["size"].toInt(), body.size());
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    // The stored etag is the body's MD5 in hex inside double quotes, so the quotes are part of the
    // comparison.
    EXPECT_EQ(stored[0].toObject()["etag"].toString(), "\"" + QString::fromLatin1(md5) + "\"");
}

TEST_F(UploadTest, ReadsTheBucketOnceAndTheAssetsHostAtEveryUpload) {
    auto settings = options();
    auto bucket = std::make_shared<std::string>("first-bucket");
    auto assets = std::make_shared<std::string>("assets-one.example");
    // The functions share the strings with the test, so a later assignment is seen by the next
    // call. That makes the moment of each read visible in the results.
    settings.location = {[bucket] { return *bucket; }, [assets] { return *assets; }};
    NuvloAWSProvider provider(settings);
    *bucket = "second-bucket";
    const auto first = runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "a"), "png"));
    *assets = "assets-two.example";
    const auto second = runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "b"), "png"));
    // Neither host has to exist: the assets host only shapes the returned URL, while the upload
    // itself goes to the configured endpoint.
    EXPECT_EQ(first.host().toStdString(), "assets-one.example");
    EXPECT_EQ(second.host().toStdString(), "assets-two.example");
    // The bucket was changed before the first upload, yet both objects are in the old one, so it
    // was read when the provider was built.
    for (const auto& object : storedObjects()) EXPECT_EQ(object.toObject()["bucket"].toString(), "first-bucket");
}

TEST_F(UploadTest, AWrongSecretIsRefusedWithTheParsedErrorAndNotRetried) {
    auto http = std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    CognitoIdentityClient identity(http, Endpoint::parse(serviceURL("identity")), RetryPolicy{});
    // Real keys are fetched and only the secret is altered. The service then still knows the
    // access key, and the signature is the one thing that can be wrong.
    const auto identityID = runTask(identity.getID(ObjectStorageConfiguration::fromDeployment().identityPoolID));
    auto keys = runTask(identity.getCredentialsForIdentity(identityID));
    // The first character becomes 'A', or 'B' if it was 'A' already, so the secret differs
    // whatever it was. It must not be empty.
    keys.secretAccessKey[0] = keys.secretAccessKey[0] == 'A' ? 'B' : 'A';

    auto withWrongSecret = options();
    withWrongSecret.credentials = [keys] { return std::make_shared<StaticCredentialsProvider>(keys); };
    NuvloAWSProvider provider(withWrongSecret);
    const auto error = errorOf<S3Error>(provider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));
    EXPECT_EQ(error.httpStatus(), 403);
    EXPECT_EQ(error.code(), S3ErrorCode::signatureDoesNotMatch);
    EXPECT_FALSE(error.requestID().empty());
    EXPECT_TRUE(error.resource().starts_with("/" + kBucket + "/upload/users/u1/workspaces/w1/"));
    // One PUT arrived and nothing was stored: the same keys would give the same wrong signature,
    // so another attempt would gain nothing.
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(storedObjects().empty());
}

TEST_F(UploadTest, RetriesDroppedConnectionsWithBackOffOnTheClock) {
    // The manual clock starts at the real time because it also dates the signatures, which the
    // service compares with its own clock.
    ManualClock clock(nuvlo::runtime::Date::now());
    NuvloAWSProvider provider(options(&clock));
    // Two PUTs are dropped and the third succeeds, which makes three recorded PUTs but a single
    // stored object.
    control("storage-fail", {{"count", 2}, {"mode", "drop"}});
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
    // Ten failures are more than the client will sit through, so the service cannot recover during
    // the test. The first attempt and four retries make the five PUTs expected below.
    control("storage-fail", {{"count", 10}, {"status", 503}, {"code", "SlowDown"}});
    const auto error = errorOf<S3Error>(provider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"), &clock);
    EXPECT_EQ(error.code(), S3ErrorCode::slowDown);
    EXPECT_EQ(error.httpStatus(), 503);
    EXPECT_EQ(uploads(), 5u);
}

// The keys live ten minutes here, so the clock can reach the refresh margin while the signed
// request times stay within what storage accepts of the real time.
TEST_F(UploadTest, RefreshesKeysBeforeTheyExpireByTheClock) {
    // 600 s of lifetime less the 300 s margin leaves the keys usable for 300 s. The second upload
    // comes at about 240 s and keeps them; the third comes at about 360 s and needs new ones.
    control("identity-config", {{"lifetimeSeconds", 600}});
    ManualClock clock(nuvlo::runtime::Date::now());
    NuvloAWSProvider provider(options(&clock));
    const auto upload = [&] { runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "shot"), "png"), &clock); };
    upload();
    clock.advance(4min);  // still before the five minutes of margin
    upload();
    EXPECT_EQ(credentialCalls(), 1u);
    clock.advance(2min);  // within five minutes of expiry
    upload();
    // The identity outlives its keys: a refresh asks for credentials again but not for another ID.
    EXPECT_EQ(getIDCalls(), 1u);
    EXPECT_EQ(credentialCalls(), 2u);
    // The call count shows that new keys were fetched; the access keys in the signatures show
    // which upload used them.
    const auto keys = uploadAccessKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
}

// Storage refuses a request time more than 15 minutes away from its own clock, either way; the
// client gives up at once, since signing again with the same clock cannot help.
TEST_F(UploadTest, ARequestTimeFarFromTheServicesClockIsRefused) {
    // The cases at 14 and 16 minutes enclose the limit from both sides, and the negative offsets
    // show that a slow clock is treated like a fast one.
    const struct {
        std::chrono::minutes offset;
        bool accepted;
    } cases[] = {{-60min, false}, {-16min, false}, {-14min, true}, {14min, true}, {16min, false}, {60min, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.count()) + " min");
        // SetUp runs once for the whole test, so each case needs its own reset; otherwise the
        // counts of PUTs and objects would add up over the cases.
        nuvlo::testing::resetService();
        // With the clock an hour ahead, six hours of lifetime still look like five, far from the
        // refresh margin, so the skew is the only reason for a refusal.
        control("identity-config", {{"lifetimeSeconds", 6 * 3600}});  // keys valid at every offset
        ManualClock clock(nuvlo::runtime::Date::now().addingSeconds(std::chrono::duration<double>(c.offset).count()));
        NuvloAWSProvider provider(options(&clock));
        auto upload = provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "shot"), "png");
        if (c.accepted) {
            EXPECT_TRUE(runTask(std::move(upload), &clock).isValid());
            EXPECT_EQ(storedObjects().size(), 1u);
        } else {
            const auto error = errorOf<S3Error>(std::move(upload), &clock);
            EXPECT_EQ(error.httpStatus(), 403);
            EXPECT_EQ(error.code(), S3ErrorCode::requestTimeTooSkewed);
            EXPECT_EQ(uploads(), 1u);
            EXPECT_TRUE(storedObjects().empty());
        }
    }
}

TEST_F(UploadTest, ReplacesKeysTheServiceSaysHaveExpired) {
    NuvloAWSProvider provider(options());
    runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "a"), "png"));
    // The client's clock gives no sign of this expiry, so it is the refusal of the next upload
    // that makes the provider fetch new keys.
    control("identity-expire");
    runTask(provider.upload(imageBytes(1000), FileType::resource("u1", "w1", "b"), "png"));
    EXPECT_EQ(uploads(), 3u);  // one refused with ExpiredToken, then repeated with new keys
    EXPECT_EQ(credentialCalls(), 2u);
    EXPECT_EQ(storedObjects().size(), 2u);
}

TEST_F(UploadTest, NamesThatCannotFormAKeyOrURLFailBeforeAnythingIsSent) {
    NuvloAWSProvider provider(options());
    // Each entry spoils one part: a name that climbs out of its folder, a name with a separator,
    // an empty ID, a group of two dots, and an extension with a line break.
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
    // The assets host is needed only for the returned URL, but it must be checked before the PUT,
    // or an object would be stored and the call would still fail.
    badAssets.location.assetsDomain = [] { return std::string("assets host with spaces"); };
    NuvloAWSProvider badAssetsProvider(badAssets);
    errorOf<URLError>(badAssetsProvider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));
    auto noBucket = options();
    // The provider is built without complaint from an empty bucket name; the error comes from the
    // upload.
    noBucket.location.bucket = [] { return std::string(); };
    NuvloAWSProvider noBucketProvider(noBucket);
    errorOf<URLError>(noBucketProvider.upload(imageBytes(), FileType::resource("u1", "w1", "shot"), "png"));

    EXPECT_TRUE(nuvlo::testing::recordedRequests("resource").empty());
    // Not even an identity was requested, so the names are checked before credentials are sought.
    EXPECT_TRUE(nuvlo::testing::recordedRequests("identity").empty());
    EXPECT_TRUE(storedObjects().empty());
}

TEST_F(UploadTest, RestartReplacesTheClientWhileStartedUploadsFinishOnTheOld) {
    NuvloAWSProvider provider(options());
    const auto before = provider.s3();
    // The upload is already running on the old client when restart is called, and it is waited for
    // only after the restart has ended. It must therefore keep working while its client is being
    // replaced.
    auto started = provider.upload(imageBytes(), FileType::resource("u1", "w1", "before"), "png");
    runTask(provider.restart());
    EXPECT_NE(provider.s3(), before);
    runTask(std::move(started));
    runTask(provider.upload(imageBytes(), FileType::resource("u1", "w1", "after"), "png"));
    EXPECT_EQ(getIDCalls(), 2u);  // a new client has a new identity
    EXPECT_EQ(storedObjects().size(), 2u);

    // A client whose shutdown fails stays in place and goes on working.
    const auto current = provider.s3();
    // Shutting the client down here first makes the shutdown inside the following restart fail,
    // and that is the case being tested.
    runTask(current->client()->shutdown());
    runTask(provider.restart());
    EXPECT_EQ(provider.s3(), current);
    runTask(provider.upload(imageBytes(), FileType::resource("u1", "w1", "kept"), "png"));
    EXPECT_EQ(storedObjects().size(), 3u);
}

}  // namespace
