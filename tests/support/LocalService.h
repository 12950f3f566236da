#pragma once

// Helpers for tests against the local service (label "service"): its control endpoint and
// waiting on the Qt event loop for something to happen.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "NuvloDeployment.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace nuvlo::testing {

// The local deployment's web host (the AI-action host is the same there).
inline std::string localWebHost() { return nuvlo::deployment::aiWebHost; }

// Runs the event loop until `done` holds or `timeout` passes; returns whether it holds.
// (The timed processEvents overload never waits; a ticking timer bounds each blocking wait.)
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for a while, for "nothing happens" checks.
inline void spin(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
}

// POST /__control/<name> with a JSON body on the web port; the JSON answer (empty on failure).
inline QJsonObject control(const std::string& name, const QJsonObject& body = {}) {
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(QString::fromStdString("https://" + localWebHost() + "/__control/" + name)));
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitUntil([reply] { return reply->isFinished(); });
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

// GET /__control/requests: what the service recorded.
inline QJsonArray recordedRequests() {
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(QString::fromStdString("https://" + localWebHost() + "/__control/requests")));
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    QNetworkReply* reply = network->get(request);
    waitUntil([reply] { return reply->isFinished(); });
    const QJsonArray answer = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    return answer;
}

inline std::string agentTestToken() { return control("agent/testToken").value("token").toString().toStdString(); }

}  // namespace nuvlo::testing
