#include "support/LocalService.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "support/RunTask.h"

namespace nuvlo::testing {

namespace {

// The ready file of the running service, read once.
const QJsonObject& ready() {
    static const QJsonObject contents = [] {
        const char* state = std::getenv("NUVLO_SERVICE_STATE");
        if (state == nullptr || *state == '\0') {
            throw ServiceError("NUVLO_SERVICE_STATE is not set: the local service is not running (run scripts/test)");
        }
        QFile file(QString::fromLocal8Bit(state) + "/ready.json");
        if (!file.open(QIODevice::ReadOnly)) {
            throw ServiceError("the local service has no ready file in " + std::string(state));
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) throw ServiceError("the local service's ready file is no JSON object");
        return document.object();
    }();
    return contents;
}

// Trusts the service's own test CA and nothing else.
QSslConfiguration serviceTLS() {
    static const QSslConfiguration configuration = [] {
        const QString caPath = ready().value("ca").toString();
        const auto authorities = QSslCertificate::fromPath(caPath, QSsl::Pem);
        if (authorities.isEmpty()) throw ServiceError("cannot read the local service's CA " + caPath.toStdString());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return tls;
    }();
    return configuration;
}

// Deleted as the application object ends, before its TLS backend goes: a manager deleted after
// that (as one of the application's children was) closes its kept connections on its network
// thread with the backend gone, and Qt loads the backend again for it without an application, a
// connect to nothing.
QNetworkAccessManager* controlManager = nullptr;

void deleteControlManager() {
    delete controlManager;
    controlManager = nullptr;
}

QNetworkAccessManager& network() {
    if (controlManager == nullptr) {
        controlManager = new QNetworkAccessManager;
        qAddPostRoutine(deleteControlManager);
    }
    return *controlManager;
}

// Sends a control request and gives its JSON answer; anything but a 200 with JSON throws.
QJsonValue call(const QByteArray& method, std::string_view name, const QByteArray& body) {
    const std::string target = "/__control/" + std::string(name);
    QNetworkRequest request(QUrl(QString::fromStdString(serviceURL("api") + target)));
    request.setSslConfiguration(serviceTLS());
    if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network().sendCustomRequest(request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    if (!waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(10))) {
        reply->abort();
        throw ServiceError(method.toStdString() + " " + target + ": no answer within 10 s");
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        throw ServiceError(method.toStdString() + " " + target + " failed with status " + std::to_string(status) +
                           " (" + reply->errorString().toStdString() + "): " + answer.toStdString());
    }
    // A bare JSON value (a string, say) parses as the one element of an array.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + answer + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        throw ServiceError(method.toStdString() + " " + target + " answered no JSON: " + answer.toStdString());
    }
    return document.array().first();
}

}  // namespace

int servicePort(std::string_view role) {
    const QJsonValue port = ready().value("ports").toObject().value(QString::fromUtf8(role.data(), role.size()));
    if (!port.isDouble()) throw ServiceError("the local service has no port for " + std::string(role));
    return port.toInt();
}

std::string serviceHost(std::string_view role) { return "127.0.0.1:" + std::to_string(servicePort(role)); }

std::string serviceURL(std::string_view role) { return "https://" + serviceHost(role); }

QJsonArray waitForStoredObjects(std::chrono::milliseconds timeout) {
    QJsonArray objects;
    waitUntil(
        [&] {
            objects = control("storage-objects").toArray();
            return !objects.isEmpty();
        },
        timeout);
    return objects;
}

std::string storedObjectURL(const QJsonObject& object) {
    return serviceURL("resource") + "/" + object.value("bucket").toString().toStdString() + "/" + object.value("key").toString().toStdString();
}

QJsonValue control(std::string_view name, const QJsonObject& body) {
    return call("POST", name, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QJsonValue controlWithText(std::string_view name, std::string_view json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<int>(json.size())), &error);
    if (!document.isObject()) throw ServiceError("control " + std::string(name) + ": the body is no JSON object");
    return control(name, document.object());
}

void resetService() { control("reset"); }

QJsonArray recordedRequests(std::string_view role) {
    const QJsonValue all = call("GET", "requests", {});
    if (!all.isArray()) throw ServiceError("the recorded requests are no JSON array");
    if (role.empty()) return all.toArray();
    QJsonArray selected;
    for (const QJsonValue& request : all.toArray()) {
        if (request.toObject().value("role").toString().toStdString() == role) selected.append(request);
    }
    return selected;
}

void clearRecordedRequests() { call("DELETE", "requests", {}); }

std::string agentTestToken() {
    const QString token = control("agent/testToken").toObject().value("token").toString();
    if (token.isEmpty()) throw ServiceError("the local service gave no agent test token");
    return token.toStdString();
}

}  // namespace nuvlo::testing
