#pragma once

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>

#include "NuvloAWS/Client/RetryPolicy.h"
#include "NuvloAWS/FileType.h"
#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloAWS/HTTP/TLSTrust.h"
#include "NuvloAWS/ObjectStorageConfiguration.h"
#include "NuvloRuntime/Clock.h"

namespace nuvlo::aws {

class AWSClient;
class CredentialsProvider;
class S3Client;

// Stores files in the object-storage bucket and hands back the public URL under which the
// assets host serves them. Signing keys are temporary keys of an unauthenticated identity of the
// deployment's identity pool. Used on the main thread; uploads may run at the same time.
class NuvloAWSProvider {
public:
    using FileType = aws::FileType;

    struct Options {
        ObjectStorageConfiguration configuration = ObjectStorageConfiguration::fromDeployment();
        ObjectStorageLocation location = ObjectStorageLocation::fromEnvironment();
        runtime::Clock* clock = nullptr;  // the system clock when null
        TLSTrust trust = TLSTrust::fromEnvironment();
        RetryPolicy retryPolicy;
        HTTPClientOptions http;
        // Keys other than the identity pool's (tools, tests); unset: the pool's.
        std::function<std::shared_ptr<CredentialsProvider>()> credentials;
    };

    // The provider the application installed; std::logic_error when none has been installed.
    static NuvloAWSProvider& shared();
    static void setShared(std::shared_ptr<NuvloAWSProvider> provider);

    explicit NuvloAWSProvider(Options options);
    ~NuvloAWSProvider();
    NuvloAWSProvider(const NuvloAWSProvider&) = delete;
    NuvloAWSProvider& operator=(const NuvloAWSProvider&) = delete;

    // Stores `data` under the key of `fileType` with the extension (without the dot) and returns
    // its public URL. The stored content type is the MIME type of the extension; the caller's
    // `contentType` is used only for extensions without a known one. The key and the URL are
    // checked before anything is sent: URLError (badURL) when they cannot be formed. Otherwise
    // the storage request's errors, unchanged: S3Error, HTTPTransportError, CognitoIdentityError.
    QCoro::Task<QUrl> upload(QByteArray data, FileType fileType, std::string fileExtension,
                             std::string contentType = "application/octet-stream");

    // Shuts the current client down and, when that works, replaces it with a new one (new
    // credentials, new connections). Uploads already under way keep the client they started
    // with. Never throws; a failed shutdown is logged and the old client kept.
    QCoro::Task<void> restart();

    const std::string& bucket() const noexcept { return bucket_; }
    const std::shared_ptr<S3Client>& s3() const noexcept { return s3_; }

    // "https://" + assets host + "/" + the key with each segment percent-encoded; throws
    // URLError (badURL) when that is not a valid https URL.
    static QUrl publicURL(std::string_view assetsDomain, std::string_view key);

private:
    void buildClient();

    Options options_;
    runtime::Clock& clock_;
    std::string bucket_;
    std::shared_ptr<AWSClient> client_;
    std::shared_ptr<S3Client> s3_;
};

}  // namespace nuvlo::aws
