#include "NuvloStore/WorkspaceSocket/NuvloAPNsHelper.h"

#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloStore/Services.h"
#include "OVWebRepositoryProvider/EncodableValue.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"

namespace nuvlo::store {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out: not every compiler deduces an aggregate's template arguments.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

NuvloAPNsHelper::Env NuvloAPNsHelper::envOf(std::string_view environmentName) {
    return core::coding::enumFromRawValue<Env>(environmentName).value_or(Env::dev);
}

std::string NuvloAPNsHelper::API::path() const {
    // The device token becomes one percent-encoded path segment: whatever it holds, it cannot
    // reach another endpoint.
    return std::visit(Overloaded{
                          [](const RegisterAPNs&) { return std::string("/users/register"); },
                          [](const UpdateAPNs& update) {
                              return "/users/update_enable_states/" + orvane::web::pathSegment(update.deviceToken);
                          },
                          [](const LogoutAPNs& logout) {
                              return "/users/logout/" + orvane::web::pathSegment(logout.deviceToken);
                          },
                          [](const MuteWorkspace&) { return std::string("/users/mute"); },
                          [](const UnmuteWorkspace&) { return std::string("/users/unmute"); },
                      },
                      value);
}

orvane::web::APIMethod NuvloAPNsHelper::API::method() const { return orvane::web::APIMethod::post; }

std::optional<orvane::web::HeaderFields> NuvloAPNsHelper::API::headers() const {
    return orvane::web::HeaderFields{{"Content-Type", "application/json"}};
}

std::optional<std::string> NuvloAPNsHelper::API::body() const {
    return std::visit([](const auto& call) { return orvane::web::encodeBody(call.payload); }, value);
}

NuvloAPNsHelper::NuvloAPNsHelper(const Services& services, orvane::web::LogOptions logLevel,
                                 std::function<void()> unauthorizeHandler)
    : NuvloAPNsHelper(services.urlSession, "https://" + core::NuvloEnv::apiDomain() + "/orvane/apns",
                      std::move(logLevel), std::move(unauthorizeHandler)) {}

NuvloAPNsHelper::NuvloAPNsHelper(std::shared_ptr<orvane::web::URLSession> session, std::string baseURL,
                                 orvane::web::LogOptions logLevel, std::function<void()> unauthorizeHandler)
    : WebRepositoryProvider(std::move(logLevel), runtime::logger("NuvloAPNsHelper"), std::move(session),
                            std::move(baseURL), orvane::web::WebRepositoryHook{std::move(unauthorizeHandler)}) {}

// The case and the answer are named locals: temporaries inside a co_await expression, and a
// co_return of anything but a local, are not safe with every compiler.

QCoro::Task<std::string> NuvloAPNsHelper::registerAPNs(RegisterAPNsPayload payload) const {
    const API endpoint = API::RegisterAPNs{std::move(payload)};
    std::string answer = co_await call<std::string>(endpoint);
    co_return answer;
}

QCoro::Task<std::string> NuvloAPNsHelper::updateAPNs(std::string deviceToken, UpdateAPNsPayload payload) const {
    const API endpoint = API::UpdateAPNs{std::move(deviceToken), std::move(payload)};
    std::string answer = co_await call<std::string>(endpoint);
    co_return answer;
}

QCoro::Task<std::string> NuvloAPNsHelper::logoutAPNs(std::string deviceToken, LogoutAPNsPayload payload) const {
    const API endpoint = API::LogoutAPNs{std::move(deviceToken), std::move(payload)};
    std::string answer = co_await call<std::string>(endpoint);
    co_return answer;
}

QCoro::Task<std::string> NuvloAPNsHelper::muteWorkspace(API::MuteWorkspacePayload payload) const {
    const API endpoint = API::MuteWorkspace{std::move(payload)};
    std::string answer = co_await call<std::string>(endpoint);
    co_return answer;
}

QCoro::Task<std::string> NuvloAPNsHelper::unmuteWorkspace(API::UnmuteWorkspacePayload payload) const {
    const API endpoint = API::UnmuteWorkspace{std::move(payload)};
    std::string answer = co_await call<std::string>(endpoint);
    co_return answer;
}

}  // namespace nuvlo::store
