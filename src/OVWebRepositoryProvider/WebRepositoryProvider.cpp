/*
 * Builds, sends and judges one web request, working on a CallContext copied from the client.
 * build() makes the request and lets authorizeRequest change it; fetch() sends it and returns the
 * body or throws. Failures in either go through logFailure() and are then thrown on to the caller.
 */
#include "OVWebRepositoryProvider/WebRepositoryProvider.h"

#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/BodyText.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"

namespace orvane::web {

namespace {

constexpr const char* kCallFunction = "call(endpoint:httpCodes:)";

// Does nothing without a logger. Each entry carries the same source location, that of this helper,
// whichever step logged it.
void log(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const std::string& text) {
    if (logger) logger->log(spdlog::source_loc{__FILE__, __LINE__, kCallFunction}, level, text);
}

// The error's text as it may appear in the log: header values and tokens redacted.
std::string loggableText(const std::exception_ptr& error) {
    try {
        // Rethrowing recovers the concrete type from the pointer. Handlers are tried in order, so
        // the general std::exception one must stay below the specific ones.
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        if (apiError.kind() != APIError::Kind::httpCode) return "APIError: " + apiError.errorDescription();
        APIError::Headers headers;
        for (const auto& [name, value] : apiError.headers().value_or(APIError::Headers{})) {
            headers.emplace(name, nuvlo::runtime::redactHeader(name, value));
        }
        // The error is built again from the masked headers, so its description never contains the
        // original values of sensitive ones.
        return "APIError: " + nuvlo::runtime::redactText(APIError::httpCode(apiError.status(), apiError.reason(),
                                                                     std::move(headers)).errorDescription());
    } catch (const RequestTransportError& transport) {
        return "TransportError(" + std::to_string(transport.code()) + "): " + nuvlo::runtime::redactText(transport.what());
    } catch (const nuvlo::core::coding::DecodingError& decoding) {
        return std::string("DecodingError: ") + decoding.what();
    } catch (const std::exception& other) {
        return nuvlo::runtime::redactText(other.what());
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

WebRepositoryProvider::WebRepositoryProvider(LogOptions logLevel, std::shared_ptr<spdlog::logger> logger,
                                             std::shared_ptr<URLSession> session, std::string baseURL,
                                             WebRepositoryHook hooks)
    : logLevel(std::move(logLevel)),
      logger(std::move(logger)),
      session(std::move(session)),
      baseURL(std::move(baseURL)),
      hooks(std::move(hooks)) {}

WebRepositoryProvider::CallContext WebRepositoryProvider::context() const {
    // The values must follow the member order of CallContext. Copying the shared pointers keeps
    // the session and logger alive while a call is suspended.
    return CallContext{logLevel, logger, session, baseURL, hooks, unauthorizedGate, authorizeRequest};
}

URLRequest WebRepositoryProvider::request(const APICall& endpoint) const { return context().build(endpoint); }

URLRequest WebRepositoryProvider::CallContext::build(const APICall& endpoint) const {
    try {
        URLRequest request = urlRequest(endpoint, baseURL);
        // Runs on the finished request, inside the try, so a failure to add credentials is logged
        // like a failure to build.
        if (authorizeRequest) authorizeRequest(request);
        return request;
    } catch (...) {
        logFailure(std::current_exception());
        throw;
    }
}

QCoro::Task<std::string> WebRepositoryProvider::CallContext::fetch(URLRequest request, HTTPCodes codes) const {
    if (contains(logLevel, LogOption::request)) log(logger, spdlog::level::info, logDescription(request));
    const bool secretBodies = request.carriesCredentials;
    HTTPResponse response;
    try {
        // Passes a copy, because the gate below still needs the request once the answer is in.
        response = co_await session->send(request);
    } catch (...) {
        logFailure(std::current_exception());
        throw;
    }
    if (contains(logLevel, LogOption::response)) log(logger, spdlog::level::info, describeResponse(response));

    if (codes.contains(response.status)) {
        if (contains(logLevel, LogOption::data)) {
            log(logger, spdlog::level::info,
                secretBodies ? std::string("<redacted>") : nuvlo::runtime::redactText(prettyBodyText(response.body)));
        }
        co_return std::move(response.body);
    }

    // A 401 that the caller listed in codes has already returned above and runs no hook. Without a
    // gate, each 401 that gets here runs it.
    if (response.status == 401 && (!unauthorizedGate || unauthorizedGate(request))) hooks.unauthorizeHandler();
    const APIError error = APIError::httpCode(response.status, jsonText(response.body), response.headers);
    // Log and caller get different errors: for a request with credentials the logged one has
    // "<redacted>" as its reason, while the thrown one keeps the server's text.
    logFailure(std::make_exception_ptr(
        secretBodies ? APIError::httpCode(response.status, "<redacted>", response.headers) : error));
    throw error;
}

void WebRepositoryProvider::CallContext::logFailure(const std::exception_ptr& error) const {
    if (contains(logLevel, LogOption::error)) log(logger, spdlog::level::err, loggableText(error));
}

void WebRepositoryProvider::CallContext::logStringFallback(const std::exception& error) const {
    // Unlike logFailure(), this does not look at logLevel, so the warning is written even when the
    // error option is off.
    log(logger, spdlog::level::warn, std::string("warning: ") + error.what());
}

}  // namespace orvane::web
