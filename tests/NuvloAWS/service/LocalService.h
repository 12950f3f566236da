#pragma once

// Reaching the local service from the tests: its ports (from ready.json in NUVLO_SERVICE_STATE,
// so a service on other ports works too), its control endpoint, and running a coroutine to its
// end on the real clock or on a manual one.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloRuntime/ManualClock.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::aws::testing {

// Runs the task to its end and returns its value or throws its error. With a manual clock, time
// moves on by `step` whenever the event loop has nothing to do.
template <class T>
T runTask(QCoro::Task<T> task, runtime::ManualClock* clock = nullptr,
          runtime::Duration step = std::chrono::milliseconds(20)) {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> inner, std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                out->value.emplace();
            } else {
                out->value.emplace(co_await inner);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), outcome);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!outcome->done) {
        if (elapsed.elapsed() > 60'000) throw std::runtime_error("the task did not finish within a minute");
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(clock ? 2 : 100);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock && !outcome->done) clock->advance(step);
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

class LocalService {
public:
    // Never destroyed: its connections must not outlive the application object at exit.
    static LocalService& instance() {
        static LocalService* const service = new LocalService;
        return *service;
    }

    std::uint16_t port(const std::string& role) const {
        return static_cast<std::uint16_t>(ready_.at("ports").at(role).to_number<int>());
    }
    std::string origin(const std::string& role) const { return "https://127.0.0.1:" + std::to_string(port(role)); }
    Endpoint endpoint(const std::string& role) const { return Endpoint::parse(origin(role)); }

    boost::json::value control(const std::string& name, const boost::json::object& body = {}) {
        return call("POST", "/__control/" + name, boost::json::serialize(body));
    }
    void reset() { control("reset"); }
    // Requests the service has recorded since the last reset, optionally of one role only.
    boost::json::array requests(const std::string& role = {}) {
        boost::json::array all = call("GET", "/__control/requests", "").as_array();
        if (role.empty()) return all;
        boost::json::array selected;
        for (const auto& request : all) {
            if (request.at("role").as_string() == role) selected.push_back(request);
        }
        return selected;
    }
    std::size_t countRequests(const std::string& role, const std::string& method, const std::string& target = {}) {
        std::size_t count = 0;
        for (const auto& request : requests(role)) {
            const auto& headers = request.at("headers").as_object();
            const bool targetMatches = target.empty() || (headers.contains("x-amz-target") &&
                                                          headers.at("x-amz-target").as_string() == target);
            if (request.at("method").as_string() == method && targetMatches) ++count;
        }
        return count;
    }

    HTTPClient& http() { return *http_; }

private:
    LocalService() {
        const char* state = std::getenv("NUVLO_SERVICE_STATE");
        if (state == nullptr) throw std::runtime_error("NUVLO_SERVICE_STATE is not set: start the local service (scripts/test)");
        std::ifstream in(std::string(state) + "/ready.json");
        std::stringstream text;
        text << in.rdbuf();
        ready_ = boost::json::parse(text.str()).as_object();
        http_ = std::make_unique<HTTPClient>(TLSTrust::fromEnvironment(), platform::systemClock());
    }

    boost::json::value call(const std::string& method, const std::string& target, const std::string& body) {
        HTTPRequest request{method, target, {{"Host", endpoint("api").hostHeader()}}, QByteArray::fromStdString(body)};
        if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
        const auto response = runTask(http_->send(endpoint("api"), request));
        if (!response.isSuccess()) throw std::runtime_error("control " + target + " failed: " + response.body);
        return boost::json::parse(response.body);
    }

    boost::json::object ready_;
    std::unique_ptr<HTTPClient> http_;
};

}  // namespace nuvlo::aws::testing
