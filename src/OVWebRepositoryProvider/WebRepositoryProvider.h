#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "NuvloCore/Coding/JSONCoding.h"
#include "OVWebRepositoryProvider/APICall.h"
#include "OVWebRepositoryProvider/BodyText.h"
#include "OVWebRepositoryProvider/HTTPCodes.h"
#include "OVWebRepositoryProvider/LogOption.h"
#include "OVWebRepositoryProvider/URLRequest.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "OVWebRepositoryProvider/WebRepositoryHook.h"

namespace spdlog {
class logger;
}

namespace orvane::web {

// A web API client: where it sends its endpoint tables' requests and how it logs them. Every
// request goes through call<T>(), which builds it, sends it, accepts or rejects the answer by
// its status, runs the unauthorised hook on HTTP 401 and decodes the accepted body into T.
class WebRepositoryProvider {
public:
    LogOptions logLevel;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<URLSession> session;
    std::string baseURL;
    WebRepositoryHook hooks;

    // Sends the endpoint's request and decodes the accepted answer as T (a JSON body; for
    // std::string a body that is no JSON string is returned as its UTF-8 text). Runs in the
    // caller's task and never retries. Throws APIError (status outside `codes`, no HTTP
    // answer), RequestTransportError, nuvlo::core::coding::DecodingError, or what building the request throws; each
    // failure is logged first when logLevel holds `error`. A 401 runs hooks.unauthorizeHandler
    // once, before the error reaches the caller. The endpoint is read before the first
    // suspension.
    template <class T>
    QCoro::Task<T> call(const APICall& endpoint, HTTPCodes codes = HTTPCodes::success) const;

    // The request call() sends for the endpoint, credentials included. Throws what building it
    // throws (logged as call() logs it).
    URLRequest request(const APICall& endpoint) const;

protected:
    WebRepositoryProvider(LogOptions logLevel, std::shared_ptr<spdlog::logger> logger,
                          std::shared_ptr<URLSession> session, std::string baseURL, WebRepositoryHook hooks);

    // Decides, for a request answered with 401, whether the unauthorised hook runs. A client
    // whose requests share one sign-in sets it so that a burst of 401s signs out once.
    std::function<bool(const URLRequest&)> unauthorizedGate;

    // Adds the client's credentials to each request it builds, before anything is sent or logged.
    std::function<void(URLRequest&)> authorizeRequest;

private:
    // What one call uses, copied when it starts so that it never reaches back into a client
    // that may have changed or gone meanwhile.
    struct CallContext {
        LogOptions logLevel;
        std::shared_ptr<spdlog::logger> logger;
        std::shared_ptr<URLSession> session;
        std::string baseURL;
        WebRepositoryHook hooks;
        std::function<bool(const URLRequest&)> unauthorizedGate;
        std::function<void(URLRequest&)> authorizeRequest;

        URLRequest build(const APICall& endpoint) const;
        // Everything up to the accepted body: logging, sending, status check, the 401 hook.
        QCoro::Task<std::string> fetch(URLRequest request, HTTPCodes codes) const;
        void logFailure(const std::exception_ptr& error) const;
        void logStringFallback(const std::exception& error) const;
    };

    CallContext context() const;
};

template <class T>
QCoro::Task<T> WebRepositoryProvider::call(const APICall& endpoint, HTTPCodes codes) const {
    const CallContext context = this->context();
    URLRequest request = context.build(endpoint);
    const std::string body = co_await context.fetch(std::move(request), codes);
    try {
        co_return nuvlo::core::coding::decodeJSON<T>(body);
    } catch (const nuvlo::core::coding::DecodingError& error) {
        if constexpr (std::is_same_v<T, std::string>) {
            context.logStringFallback(error);
            co_return utf8OrEmpty(body);
        } else {
            context.logFailure(std::current_exception());
            throw;
        }
    }
}

}  // namespace orvane::web
