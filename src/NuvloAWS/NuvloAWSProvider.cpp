/*
 * Uploads files to a bucket and answers with their public URL. The constructor wires an HTTP
 * client, a credentials source and an S3 client together; upload() forms and checks key, URL and
 * bucket before it hands the data to the S3 client. restart() shuts the current client down and
 * runs the same wiring again. Options are kept for the provider's whole life because each rebuild
 * reads them.
 */
#include "NuvloAWS/NuvloAWSProvider.h"

#include <algorithm>

#include "NuvloAWS/AWSLogging.h"
#include "NuvloAWS/Client/AWSClient.h"
#include "NuvloAWS/ContentType.h"
#include "NuvloAWS/Credentials/CognitoCredentialsProvider.h"
#include "NuvloAWS/Credentials/CognitoIdentityClient.h"
#include "NuvloAWS/S3/S3Client.h"
#include "NuvloAWS/Signing/URIEncoding.h"
#include "NuvloAWS/URLError.h"
#include "OrvaneEssentials/SharedInstance.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::aws {

namespace {

orvane::essentials::SharedInstance<NuvloAWSProvider>& sharedProvider() {
    static orvane::essentials::SharedInstance<NuvloAWSProvider> instance(
        "No object-storage provider has been installed (NuvloAWSProvider::setShared).");
    return instance;
}

}  // namespace

NuvloAWSProvider& NuvloAWSProvider::shared() { return sharedProvider().get(); }

// The installer uninstalls it before the application object ends: its sockets must not outlive it.
void NuvloAWSProvider::setShared(std::shared_ptr<NuvloAWSProvider> provider) {
    sharedProvider().install(std::move(provider));
}

// clock_ and bucket_ are initialized from options_, so options_ must stay declared before them.
// The bucket is not read again by restart().
NuvloAWSProvider::NuvloAWSProvider(Options options)
    : options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : platform::systemClock()),
      bucket_(options_.location.bucket ? options_.location.bucket() : std::string()) {
    buildClient();
}

NuvloAWSProvider::~NuvloAWSProvider() = default;

// Replaces client_ and s3_ as a pair, so both use the same connections and credentials. Holders of
// the old shared pointers are not affected.
void NuvloAWSProvider::buildClient() {
    const auto& configuration = options_.configuration;
    auto http = std::make_shared<HTTPClient>(options_.trust, clock_, options_.http);
    std::shared_ptr<CredentialsProvider> credentials;
    if (options_.credentials) {
        credentials = options_.credentials();
    } else {
        // The identity client shares the HTTP client with the S3 requests, so http is copied here
        // and moved only into AWSClient below.
        auto identity = std::make_shared<CognitoIdentityClient>(http, Endpoint::parse(configuration.cognitoEndpoint),
                                                                options_.retryPolicy);
        credentials = std::make_shared<CognitoCredentialsProvider>(std::move(identity), configuration.identityPoolID, clock_);
    }
    client_ = std::make_shared<AWSClient>(std::move(http), std::move(credentials), options_.retryPolicy);
    s3_ = std::make_shared<S3Client>(client_, configuration.region, Endpoint::parse(configuration.s3Endpoint));
}

QUrl NuvloAWSProvider::publicURL(std::string_view assetsDomain, std::string_view key) {
    const std::string encodedKey = uriEncodePath(key);
    const std::string text = "https://" + std::string(assetsDomain) + "/" + encodedKey;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // Checks that the host text did not spill into other URL parts. With the host "h/x" and the
    // key "a", the path is "/x/a" instead of "/a", so the URL is refused; "u@h" fails on the user
    // info.
    const bool valid = !assetsDomain.empty() && url.isValid() && url.scheme() == QLatin1String("https") &&
                       !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                       url.path(QUrl::FullyEncoded) == QString::fromStdString("/" + encodedKey);
    if (!valid) throw URLError(URLError::Code::badURL, "no public URL from the assets host \"" + std::string(assetsDomain) + "\"");
    return url;
}

QCoro::Task<QUrl> NuvloAWSProvider::upload(QByteArray data, FileType fileType, std::string fileExtension,
                                           std::string contentType) {
    // Everything that can make the upload pointless is checked before a byte is stored.
    const std::string key = fileType.objectKey(clock_.currentDate(), fileExtension);
    const QUrl url = publicURL(options_.location.assetsDomain ? options_.location.assetsDomain() : std::string(), key);
    // S3Client puts the bucket into the path as "/bucket/key", so a slash would move part of its
    // name into the key. The unsigned type matters: as negative chars, bytes above 0x7F would
    // count as control characters.
    if (bucket_.empty() || bucket_.find('/') != std::string::npos ||
        std::any_of(bucket_.begin(), bucket_.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        throw URLError(URLError::Code::badURL, "no usable bucket is configured");
    }
    const auto knownType = contentTypeForExtension(fileExtension);
    std::string storedType = knownType ? std::string(*knownType)
                                       : (contentType.empty() ? std::string("application/octet-stream") : contentType);

    const auto s3 = s3_;  // an upload keeps the client it started with, across a restart
    PutObjectRequest request{bucket_, key, std::move(data), std::move(storedType)};
    co_await s3->putObject(std::move(request));
    co_return url;
}

QCoro::Task<void> NuvloAWSProvider::restart() {
    // Holds the old client alive while the shutdown is suspended, whatever happens to client_
    // meanwhile.
    const auto client = client_;
    try {
        co_await client->shutdown();
    } catch (const std::exception& error) {
        awsLogger().error("Restart error: {}", error.what());
        co_return;
    }
    buildClient();
}

}  // namespace nuvlo::aws
