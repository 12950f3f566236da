#pragma once

// Helpers for tests that talk to the local service: where it listens, its control endpoint, and
// running a coroutine to its end from a plain test body.

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QCoroTask>

#include <spdlog/sinks/base_sink.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"

namespace nuvlo::testing {

namespace detail {
template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done,
                         QEventLoop* loop) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<int> asValue(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return 0;
}
}  // namespace detail

// Runs the task's coroutine to its end on a nested event loop; rethrows what it threw.
template <class T>
T runTask(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto settling = detail::settle(std::move(task), &result, &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task) { runTask(detail::asValue(std::move(task))); }

// The port of a family of the running local service ("api", "web", ...), from the ready file
// it writes into NUVLO_SERVICE_STATE.
inline int servicePort(const char* role) {
    const char* state = std::getenv("NUVLO_SERVICE_STATE");
    if (state == nullptr) throw std::runtime_error("NUVLO_SERVICE_STATE is not set: start the local service first");
    QFile ready(QString::fromLocal8Bit(state) + "/ready.json");
    if (!ready.open(QIODevice::ReadOnly)) throw std::runtime_error("the local service has no ready file");
    return QJsonDocument::fromJson(ready.readAll()).object().value("ports").toObject().value(role).toInt();
}

inline std::string serviceURL(const char* role = "api") {
    return "https://127.0.0.1:" + std::to_string(servicePort(role));
}

// The tests' URL session (the deployment's TLS settings, which trust the local service's CA),
// made on first use on the test's thread.
inline std::shared_ptr<orvane::web::URLSession> testSession() {
    thread_local std::shared_ptr<orvane::web::URLSession> session =
        std::make_shared<orvane::web::URLSession>(orvane::web::defaultTLSConfiguration());
    return session;
}

// POST /__control/<name> with a JSON body; gives the answer's JSON.
inline QJsonDocument control(const std::string& name, const std::string& json = "{}") {
    orvane::web::URLRequest request;
    request.method = "POST";
    request.url = serviceURL() + "/__control/" + name;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = json;
    const orvane::web::HTTPResponse response = runTask(testSession()->send(request));
    if (response.status != 200) throw std::runtime_error("control " + name + " failed: " + response.body);
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.body));
}

// The requests the service received since the last reset.
inline QJsonArray receivedRequests() {
    orvane::web::URLRequest request;
    request.method = "GET";
    request.url = serviceURL() + "/__control/requests";
    const orvane::web::HTTPResponse response = runTask(testSession()->send(request));
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).array();
}

// Forgets the requests recorded so far.
inline void clearReceivedRequests() {
    orvane::web::URLRequest request;
    request.method = "DELETE";
    request.url = serviceURL() + "/__control/requests";
    runTask(testSession()->send(request));
}

// Collects every log record it is given (level and text).
class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Record {
        spdlog::level::level_enum level;
        std::string logger;
        std::string text;
        std::string function;
    };

    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        records_.push_back({message.level, std::string(message.logger_name.data(), message.logger_name.size()),
                            std::string(message.payload.data(), message.payload.size()),
                            message.source.funcname ? message.source.funcname : ""});
    }
    void flush_() override {}

private:
    std::vector<Record> records_;
};

}  // namespace nuvlo::testing
