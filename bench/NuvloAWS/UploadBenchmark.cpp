// Uploads an 8 MiB object to the local service's storage endpoint with this client and with
// `curl --aws-sigv4` (same keys, same endpoint), interleaved, and prints the medians and their
// ratio. Needs the local service (bench/NuvloAWS/upload-benchmark.sh starts one):
// NUVLO_SERVICE_STATE and NUVLO_EXTRA_CA_FILE as scripts/test sets them.
//
//   bench_UploadBenchmark [iterations=15]
//
// "warm": the client as the application uses it, its connection kept alive between uploads.
// "cold": a new client per upload, so a TLS handshake each time, as curl makes one per run.
// Both include hashing the body; curl is given the hash in x-amz-content-sha256.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>
#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "NuvloAWS/Client/AWSClient.h"
#include "NuvloAWS/Credentials/CognitoIdentityClient.h"
#include "NuvloAWS/Credentials/CredentialsProvider.h"
#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloAWS/ObjectStorageConfiguration.h"
#include "NuvloAWS/S3/S3Client.h"
#include "NuvloAWS/Signing/Crypto.h"
#include "Platform/Runtime/SystemClock.h"

namespace {

using namespace nuvlo::aws;

template <class T>
T run(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> inner, std::optional<T>& out, std::exception_ptr& failure, bool& finished) -> QCoro::Task<void> {
        try {
            out.emplace(co_await inner);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    }(std::move(task), value, error, done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const char* state = std::getenv("NUVLO_SERVICE_STATE");
    const char* caFile = std::getenv("NUVLO_EXTRA_CA_FILE");
    if (!state || !caFile) {
        std::fprintf(stderr, "start the local service first (NUVLO_SERVICE_STATE, NUVLO_EXTRA_CA_FILE)\n");
        return 2;
    }
    std::ifstream readyFile(std::string(state) + "/ready.json");
    std::stringstream readyText;
    readyText << readyFile.rdbuf();
    const auto ports = boost::json::parse(readyText.str()).at("ports");
    const auto origin = [&](const char* role) { return "https://127.0.0.1:" + std::to_string(ports.at(role).to_number<int>()); };
    const Endpoint storage = Endpoint::parse(origin("resource"));
    auto& clock = nuvlo::platform::systemClock();

    auto http = std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), clock);
    CognitoIdentityClient identity(http, Endpoint::parse(origin("identity")), RetryPolicy{});
    const auto identityID = run(identity.getID(ObjectStorageConfiguration::fromDeployment().identityPoolID));
    const AWSCredentials keys = run(identity.getCredentialsForIdentity(identityID));
    auto credentials = std::make_shared<StaticCredentialsProvider>(keys);

    QByteArray body(8 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(42);
    for (auto& byte : body) byte = static_cast<char>(random());
    QTemporaryFile file;
    file.open();
    file.write(body);
    file.flush();
    const std::string bodyHash = sha256Hex(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));

    const auto clearRecording = [&] {
        HTTPRequest clear{"DELETE", "/__control/requests", {{"Host", storage.hostHeader()}}, {}};
        run(http->send(storage, clear));
    };
    const auto upload = [&](const std::shared_ptr<AWSClient>& client, const std::string& key) {
        S3Client s3(client, ObjectStorageConfiguration::fromDeployment().region, storage);
        PutObjectRequest request{"nuvlo-bench", key, body, "image/png"};
        return run(s3.putObject(std::move(request)));
    };
    const auto makeClient = [&] {
        return std::make_shared<AWSClient>(std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), clock), credentials,
                                           RetryPolicy{});
    };
    const auto warmClient = makeClient();
    upload(warmClient, "upload/bench/warm-up.bin");

    const QStringList curlArguments{
        "-sS", "-o", "/dev/null", "-w", "%{http_code}", "--cacert", QString::fromLocal8Bit(caFile),
        "--aws-sigv4", QString::fromStdString("aws:amz:" + ObjectStorageConfiguration::fromDeployment().region + ":s3"), "--user", QString::fromStdString(keys.accessKeyID + ":" + keys.secretAccessKey),
        "-H", QString::fromStdString("x-amz-security-token: " + keys.sessionToken),
        "-H", QString::fromStdString("x-amz-content-sha256: " + bodyHash), "-H", "Content-Type: image/png",
        "-X", "PUT", "--data-binary", "@" + file.fileName(),
        QString::fromStdString(origin("resource") + "/nuvlo-bench/upload/bench/curl.bin")};

    std::vector<double> warm, cold, curl;
    for (int i = 0; i < iterations; ++i) {
        clearRecording();
        QElapsedTimer timer;
        timer.start();
        upload(warmClient, "upload/bench/warm.bin");
        warm.push_back(timer.nsecsElapsed() / 1e6);

        clearRecording();
        timer.restart();
        upload(makeClient(), "upload/bench/cold.bin");
        cold.push_back(timer.nsecsElapsed() / 1e6);

        clearRecording();
        QProcess process;
        timer.restart();
        process.start("curl", curlArguments);
        process.waitForFinished(60'000);
        curl.push_back(timer.nsecsElapsed() / 1e6);
        const auto status = process.readAllStandardOutput();
        if (process.exitCode() != 0 || status != "200") {
            std::fprintf(stderr, "curl upload failed: %s %s\n", status.constData(), process.readAllStandardError().constData());
            return 1;
        }
    }
    const double curlMedian = median(curl);
    std::printf("8 MiB PutObject, %d interleaved runs, medians in ms\n", iterations);
    std::printf("  client, kept-alive connection: %8.1f\n", median(warm));
    std::printf("  client, new connection:        %8.1f\n", median(cold));
    std::printf("  curl --aws-sigv4:              %8.1f\n", curlMedian);
    std::printf("ratio client/curl (kept-alive):  %.2f\n", median(warm) / curlMedian);
    std::printf("ratio client/curl (new conn.):   %.2f\n", median(cold) / curlMedian);
    return 0;
}
