// PutObject of 8 MiB and 64 MiB to the local service's storage endpoint, this client against
// curl (same keys, same endpoint, same body), in interleaved runs in a random order. Needs the
// local service (bench/NuvloAWS/upload-benchmark.sh starts one, with request bodies not recorded):
// NUVLO_SERVICE_STATE and NUVLO_EXTRA_CA_FILE as scripts/test sets them.
//
//   bench_UploadBenchmark [iterations=7]
//
// What each side does, and so what is compared:
// - ours, kept-alive: S3Client::putObject on a client whose connection is already open, timed in
//   process from the call to the parsed answer; it hashes the body (SHA-256 for the signature)
//   and signs inside that time.
// - ours, new connection: the same on a new client, so TCP and TLS set-up are inside the time.
// - curl: one curl process uploads the body (read into memory before any transfer starts) twice,
//   to two keys, and reports each transfer's own time_total: the first on a new connection, the
//   second on the same connection again. curl is handed the body's hash in x-amz-content-sha256
//   and signs with --aws-sigv4; curl's process start-up is not counted.
// - hash: SHA-256 of the body in this process (OpenSSL, as our client and curl would use), timed
//   on its own. "both hashing" adds it to curl's time, so both sides do the same work.
// The time ratios are ours/curl: lower is better, 1.00 is parity.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryFile>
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

double elapsedMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

struct Figures {
    std::vector<double> warm, cold, curlFirst, curlReused, hash;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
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
    const auto configuration = ObjectStorageConfiguration::fromDeployment();

    auto http = std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), clock);
    CognitoIdentityClient identity(http, Endpoint::parse(origin("identity")), RetryPolicy{});
    const auto identityID = run(identity.getID(configuration.identityPoolID));
    const AWSCredentials keys = run(identity.getCredentialsForIdentity(identityID));
    auto credentials = std::make_shared<StaticCredentialsProvider>(keys);

    const auto control = [&](const std::string& method, const std::string& path, const QByteArray& body) {
        HTTPRequest request{method, path, {{"Host", storage.hostHeader()}, {"Content-Type", "application/json"}}, body};
        run(http->send(storage, request));
    };
    // Recording a body would cost the service a base64 copy of every upload while it is timed.
    control("POST", "/__control/recording", R"({"bodies":false})");

    const auto makeClient = [&] {
        return std::make_shared<AWSClient>(std::make_shared<HTTPClient>(TLSTrust::fromEnvironment(), clock), credentials,
                                           RetryPolicy{});
    };
    const auto upload = [&](const std::shared_ptr<AWSClient>& client, const QByteArray& body, const std::string& key) {
        S3Client s3(client, configuration.region, storage);
        PutObjectRequest request{"nuvlo-bench", key, body, "image/png"};
        return run(s3.putObject(std::move(request)));
    };

    std::mt19937 random(42);
    const int sizesMiB[] = {8, 64};
    std::vector<Figures> figures(std::size(sizesMiB));
    for (std::size_t s = 0; s < std::size(sizesMiB); ++s) {
        const int mib = sizesMiB[s];
        QByteArray body(mib * 1024 * 1024, Qt::Uninitialized);
        for (auto& byte : body) byte = static_cast<char>(random());
        QTemporaryFile file;
        file.open();
        file.write(body);
        file.flush();
        const std::string bodyHash = sha256Hex(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        const QString url = QString::fromStdString(origin("resource") + "/nuvlo-bench/upload/bench/curl-" + std::to_string(mib));
        const QStringList curlArguments{
            "-sS", "--cacert", QString::fromLocal8Bit(caFile),
            "--aws-sigv4", QString::fromStdString("aws:amz:" + configuration.region + ":s3"),
            "--user", QString::fromStdString(keys.accessKeyID + ":" + keys.secretAccessKey),
            "-H", QString::fromStdString("x-amz-security-token: " + keys.sessionToken),
            "-H", QString::fromStdString("x-amz-content-sha256: " + bodyHash), "-H", "Content-Type: image/png",
            // curl asks for "100-continue" before a large body and waits for it; our client sends the
            // body at once, so curl is told not to wait. (An empty "Expect:" header would do it too,
            // but curl 7.88 then signs that header without sending it, and the service refuses the
            // signature.)
            "--expect100-timeout", "0",
            "-X", "PUT", "--data-binary", "@" + file.fileName(),
            "-w", "%{http_code} %{num_connects} %{time_total}\n",
            "-o", "/dev/null", url + "-a.bin", "-o", "/dev/null", url + "-b.bin"};

        const auto warmClient = makeClient();
        upload(warmClient, body, "upload/bench/warm-up.bin");
        Figures& f = figures[s];
        for (int i = 0; i < iterations; ++i) {
            int order[] = {0, 1, 2, 3};
            std::shuffle(std::begin(order), std::end(order), random);
            for (const int runKind : order) {
                control("DELETE", "/__control/requests", {});
                QElapsedTimer timer;
                timer.start();
                switch (runKind) {
                    case 0:
                        upload(warmClient, body, "upload/bench/warm.bin");
                        f.warm.push_back(elapsedMs(timer));
                        break;
                    case 1:
                        upload(makeClient(), body, "upload/bench/cold.bin");
                        f.cold.push_back(elapsedMs(timer));
                        break;
                    case 2: {
                        const auto digest = sha256(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
                        f.hash.push_back(elapsedMs(timer));
                        if (hexEncode(digest) != bodyHash) return 1;
                        break;
                    }
                    case 3: {
                        QProcess process;
                        process.start("curl", curlArguments);
                        process.waitForFinished(120'000);
                        const auto lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
                        const auto fields = [&](int index) { return lines.value(index).split(' '); };
                        // 200 both times, one connection made for the first and none for the second.
                        if (process.exitCode() != 0 || lines.size() != 2 || fields(0).value(0) != "200" ||
                            fields(1).value(0) != "200" || fields(0).value(1) != "1" || fields(1).value(1) != "0") {
                            std::fprintf(stderr, "curl upload failed: %s %s\n", qPrintable(lines.join(" | ")),
                                         process.readAllStandardError().constData());
                            return 1;
                        }
                        f.curlFirst.push_back(fields(0).value(2).toDouble() * 1000);
                        f.curlReused.push_back(fields(1).value(2).toDouble() * 1000);
                        break;
                    }
                }
            }
        }
    }

    std::printf("PutObject, %d interleaved runs per size in a random order, medians in ms\n", iterations);
    std::printf("ours: hash + sign + send in process; curl: handed the hash, time_total per transfer;\n"
                "hash: SHA-256 of the body alone (\"both hashing\" adds it to curl's time)\n");
    for (std::size_t s = 0; s < std::size(sizesMiB); ++s) {
        const Figures& f = figures[s];
        std::printf("%2d MiB  ours kept-alive %8.1f  ours new connection %8.1f  curl reused connection %8.1f"
                    "  curl new connection %8.1f  hash %6.1f\n",
                    sizesMiB[s], median(f.warm), median(f.cold), median(f.curlReused), median(f.curlFirst), median(f.hash));
    }
    for (std::size_t s = 0; s < std::size(sizesMiB); ++s) {
        const Figures& f = figures[s];
        const double hash = median(f.hash);
        std::printf("ratio upload %dMiB ours/curl reused connection, both hashing (time, lower is better): %.2f\n",
                    sizesMiB[s], median(f.warm) / (median(f.curlReused) + hash));
        std::printf("ratio upload %dMiB ours/curl reused connection, curl handed the hash (time, lower is better): %.2f\n",
                    sizesMiB[s], median(f.warm) / median(f.curlReused));
        std::printf("ratio upload %dMiB ours/curl new connection, both hashing (time, lower is better): %.2f\n",
                    sizesMiB[s], median(f.cold) / (median(f.curlFirst) + hash));
    }
    return 0;
}
