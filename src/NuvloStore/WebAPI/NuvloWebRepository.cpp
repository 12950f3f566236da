#include "NuvloStore/WebAPI/NuvloWebRepository.h"

#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::store {

using orvane::web::HTTPCodes;

NuvloWebRepository::NuvloWebRepository(const Services& services)
    : NuvloWebRepository(services.urlSession, services.authMiddleware, "https://" + core::NuvloEnv::apiDomain(),
                         {orvane::web::LogOption::error}, [] {}) {}

NuvloWebRepository::NuvloWebRepository(std::shared_ptr<orvane::web::URLSession> session,
                                       std::shared_ptr<NuvloAuthMiddleware> auth, std::string baseURL,
                                       orvane::web::LogOptions logLevel, std::function<void()> unauthorizeHandler)
    : WebRepositoryProvider(std::move(logLevel), runtime::logger("NuvloWebRepository"), std::move(session),
                            std::move(baseURL), orvane::web::WebRepositoryHook{std::move(unauthorizeHandler)}) {
    useToken(std::move(auth));
}

void NuvloWebRepository::useToken(std::shared_ptr<NuvloAuthMiddleware> auth) {
    if (!auth) return;
    // The token is read as each request is built, so a sign-in or sign-out applies to the next
    // request of every copy.
    authorizeRequest = [auth](orvane::web::URLRequest& request) {
        if (request.headers.contains("Authorization")) return;
        if (const auto token = auth->token()) request.headers["Authorization"] = "Bearer " + *token;
    };
    unauthorizedGate = [auth](const orvane::web::URLRequest& request) {
        const auto authorization = request.headers.find("Authorization");
        constexpr std::string_view bearer = "Bearer ";
        if (authorization == request.headers.end() || !authorization->second.starts_with(bearer)) return false;
        return auth->expireToken(std::string_view(authorization->second).substr(bearer.size()));
    };
}

NuvloWebRepository NuvloWebRepository::with(orvane::web::LogOptions logLevel) const {
    NuvloWebRepository copy = *this;
    copy.logLevel = std::move(logLevel);
    return copy;
}

// Each operation sends one case and hands back the answer or the error unchanged.
template <class T>
QCoro::Task<T> NuvloWebRepository::send(API endpoint) const {
    co_return co_await call<T>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::ackNuvloComments(std::string workspaceID, std::string nuvlo,
                                                              API::ACKNuvloCommentsPayload payload) const {
    return send<std::string>(API::AckNuvloComments{std::move(workspaceID), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::ackGroup(std::string workspaceID, std::string group,
                                                      API::AckGroupPayload payload) const {
    return send<std::string>(API::AckGroup{std::move(workspaceID), std::move(group), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::pinNuvlo(std::string workspaceID, std::string group, std::string nuvlo,
                                                      API::PinNuvloPayload payload) const {
    return send<std::string>(
        API::PinNuvlo{std::move(workspaceID), std::move(group), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::unpinNuvlo(std::string workspaceID, std::string group,
                                                        std::string nuvlo) const {
    return send<std::string>(API::UnpinNuvlo{std::move(workspaceID), std::move(group), std::move(nuvlo)});
}

QCoro::Task<std::string> NuvloWebRepository::deleteNuvloReaction(std::string workspaceID, std::string nuvlo,
                                                                 std::string reaction,
                                                                 API::MemberOnlyPayload payload) const {
    return send<std::string>(
        API::DeleteNuvloReaction{std::move(workspaceID), std::move(nuvlo), std::move(reaction), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::starNuvlo(std::string workspaceID, std::string nuvlo,
                                                       API::StarNuvloPayload payload) const {
    return send<std::string>(API::StarNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::unstarNuvlo(std::string workspaceID, std::string nuvlo,
                                                         API::UnstarNuvloPayload payload) const {
    return send<std::string>(API::UnstarNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<core::AnyQueryStreamable<core::NuvloData>> NuvloWebRepository::listGroupNuvlos(std::string workspaceID,
                                                                               std::string group,
                                                                               core::NextQuery payload) const {
    return send<core::AnyQueryStreamable<core::NuvloData>>(
        API::ListGroupNuvlos{std::move(workspaceID), std::move(group), std::move(payload)});
}

QCoro::Task<NuvloWebAPI::CopyNuvloResponse> NuvloWebRepository::copyNuvlo(std::string workspaceID, std::string nuvlo,
                                                                          API::CopyNuvloPayload payload) const {
    return send<API::CopyNuvloResponse>(API::CopyNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::addNuvloLastView(std::string workspaceID, std::string nuvlo,
                                                              API::AddNuvloLastViewPayload payload) const {
    return send<std::string>(API::AddNuvloLastView{std::move(workspaceID), std::move(nuvlo), std::move(payload)});
}

QCoro::Task<std::string> NuvloWebRepository::updateUserData(std::string userID,
                                                            API::UpdateUserDataPayload payload) const {
    return send<std::string>(API::UpdateUserData{std::move(userID), std::move(payload)});
}

QCoro::Task<core::GroupViewNuvlosStat> NuvloWebRepository::listGroupViewNuvlosStat(
    std::string workspaceID, std::string group, API::ListGroupViewNuvlosStatQuery query) const {
    return send<core::GroupViewNuvlosStat>(
        API::ListGroupViewNuvlosStat{std::move(workspaceID), std::move(group), std::move(query)});
}

QCoro::Task<std::string> NuvloWebRepository::sendWorkspaceInvitations(std::string workspaceID, std::string invitation,
                                                                      API::SendEmailPayload payload) const {
    return send<std::string>(
        API::SendWorkspaceInvitations{std::move(workspaceID), std::move(invitation), std::move(payload)});
}

QCoro::Task<core::AnyStreamable<core::Connection>> NuvloWebRepository::getSupportedConnections() const {
    return send<core::AnyStreamable<core::Connection>>(API::GetSupportedConnections{});
}

}  // namespace nuvlo::store
