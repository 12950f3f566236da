#include "NuvloStore/WebAPI/NuvloWebRepository.h"

#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::store {

using orvane::web::HTTPCodes;

NuvloWebRepository::NuvloWebRepository()
    : NuvloWebRepository(orvane::web::URLSession::shared(), "https://" + core::NuvloEnv::apiDomain(), {orvane::web::LogOption::error},
                         [] {}) {}

NuvloWebRepository::NuvloWebRepository(std::shared_ptr<orvane::web::URLSession> session, std::string baseURL,
                                       orvane::web::LogOptions logLevel, std::function<void()> unauthorizeHandler)
    : WebRepositoryProvider(std::move(logLevel), runtime::logger("NuvloWebRepository"), std::move(session),
                            std::move(baseURL), orvane::web::WebRepositoryHook{std::move(unauthorizeHandler)}) {
    refuseTokensOnce();
}

void NuvloWebRepository::refuseTokensOnce() {
    unauthorizedGate = [](const orvane::web::URLRequest& request) {
        const auto authorization = request.headers.find("Authorization");
        constexpr std::string_view bearer = "Bearer ";
        if (authorization == request.headers.end() || !authorization->second.starts_with(bearer)) return false;
        return NuvloAuthMiddleware::shared().expireToken(std::string_view(authorization->second).substr(bearer.size()));
    };
}

NuvloWebRepository NuvloWebRepository::with(orvane::web::LogOptions logLevel) const {
    NuvloWebRepository copy = *this;
    copy.logLevel = std::move(logLevel);
    return copy;
}

// Each operation sends one case and hands back the answer or the error unchanged.

QCoro::Task<std::string> NuvloWebRepository::ackNuvloComments(std::string workspaceID, std::string nuvlo,
                                                              API::ACKNuvloCommentsPayload payload) const {
    const API endpoint = API::AckNuvloComments{std::move(workspaceID), std::move(nuvlo), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::ackGroup(std::string workspaceID, std::string group,
                                                      API::AckGroupPayload payload) const {
    const API endpoint = API::AckGroup{std::move(workspaceID), std::move(group), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::pinNuvlo(std::string workspaceID, std::string group, std::string nuvlo,
                                                      API::PinNuvloPayload payload) const {
    const API endpoint = API::PinNuvlo{std::move(workspaceID), std::move(group), std::move(nuvlo), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::unpinNuvlo(std::string workspaceID, std::string group,
                                                        std::string nuvlo) const {
    const API endpoint = API::UnpinNuvlo{std::move(workspaceID), std::move(group), std::move(nuvlo)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::deleteNuvloReaction(std::string workspaceID, std::string nuvlo,
                                                                 std::string reaction,
                                                                 API::MemberOnlyPayload payload) const {
    const API endpoint =
        API::DeleteNuvloReaction{std::move(workspaceID), std::move(nuvlo), std::move(reaction), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::starNuvlo(std::string workspaceID, std::string nuvlo,
                                                       API::StarNuvloPayload payload) const {
    const API endpoint = API::StarNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::unstarNuvlo(std::string workspaceID, std::string nuvlo,
                                                         API::UnstarNuvloPayload payload) const {
    const API endpoint = API::UnstarNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<core::AnyQueryStreamable<core::NuvloData>> NuvloWebRepository::listGroupNuvlos(std::string workspaceID,
                                                                               std::string group,
                                                                               core::NextQuery payload) const {
    const API endpoint = API::ListGroupNuvlos{std::move(workspaceID), std::move(group), std::move(payload)};
    co_return co_await call<core::AnyQueryStreamable<core::NuvloData>>(endpoint, HTTPCodes::success);
}

QCoro::Task<NuvloWebAPI::CopyNuvloResponse> NuvloWebRepository::copyNuvlo(std::string workspaceID, std::string nuvlo,
                                                                          API::CopyNuvloPayload payload) const {
    const API endpoint = API::CopyNuvlo{std::move(workspaceID), std::move(nuvlo), std::move(payload)};
    co_return co_await call<API::CopyNuvloResponse>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::addNuvloLastView(std::string workspaceID, std::string nuvlo,
                                                              API::AddNuvloLastViewPayload payload) const {
    const API endpoint = API::AddNuvloLastView{std::move(workspaceID), std::move(nuvlo), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::updateUserData(std::string userID,
                                                            API::UpdateUserDataPayload payload) const {
    const API endpoint = API::UpdateUserData{std::move(userID), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<core::GroupViewNuvlosStat> NuvloWebRepository::listGroupViewNuvlosStat(
    std::string workspaceID, std::string group, API::ListGroupViewNuvlosStatQuery query) const {
    const API endpoint = API::ListGroupViewNuvlosStat{std::move(workspaceID), std::move(group), std::move(query)};
    co_return co_await call<core::GroupViewNuvlosStat>(endpoint, HTTPCodes::success);
}

QCoro::Task<std::string> NuvloWebRepository::sendWorkspaceInvitations(std::string workspaceID, std::string invitation,
                                                                      API::SendEmailPayload payload) const {
    const API endpoint =
        API::SendWorkspaceInvitations{std::move(workspaceID), std::move(invitation), std::move(payload)};
    co_return co_await call<std::string>(endpoint, HTTPCodes::success);
}

QCoro::Task<core::AnyStreamable<core::Connection>> NuvloWebRepository::getSupportedConnections() const {
    const API endpoint = API::GetSupportedConnections{};
    co_return co_await call<core::AnyStreamable<core::Connection>>(endpoint, HTTPCodes::success);
}

}  // namespace nuvlo::store