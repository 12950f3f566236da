#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

#include "NuvloCore/Workspace/AnyQueryStreamable.h"
#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/Connection.h"
#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloStore/WebAPI/NuvloWebAPI.h"
#include "OVWebRepositoryProvider/WebRepositoryProvider.h"

namespace nuvlo::store {

class NuvloAuthMiddleware;
struct Services;

// The client of the workspace JSON API: requests of the endpoint table NuvloWebAPI go to
// "https://" + the API host, each with the auth middleware's bearer token when it holds one (a
// request with its own "Authorization" keeps it). A value: copies carry their own log options
// and hook. A 401 runs the hook only for a request that carried the middleware's current token,
// and clears that token, so a burst of refused requests signs out once.
class NuvloWebRepository final : public orvane::web::WebRepositoryProvider {
public:
    using API = NuvloWebAPI;

    // The repository of the current environment over the application's session and auth
    // middleware: logs errors only, no hook.
    explicit NuvloWebRepository(const Services& services);
    // Without an auth middleware requests carry no token and a 401 never signs anyone out.
    NuvloWebRepository(std::shared_ptr<orvane::web::URLSession> session, std::shared_ptr<NuvloAuthMiddleware> auth,
                       std::string baseURL, orvane::web::LogOptions logLevel, std::function<void()> unauthorizeHandler);

    NuvloWebRepository with(orvane::web::LogOptions logLevel) const;

    // One request each; the answers as the service sends them (texts are not used by callers).
    QCoro::Task<std::string> ackNuvloComments(std::string workspaceID, std::string nuvlo,
                                              API::ACKNuvloCommentsPayload payload) const;
    QCoro::Task<std::string> ackGroup(std::string workspaceID, std::string group, API::AckGroupPayload payload) const;
    QCoro::Task<std::string> pinNuvlo(std::string workspaceID, std::string group, std::string nuvlo,
                                      API::PinNuvloPayload payload) const;
    QCoro::Task<std::string> unpinNuvlo(std::string workspaceID, std::string group, std::string nuvlo) const;
    QCoro::Task<std::string> deleteNuvloReaction(std::string workspaceID, std::string nuvlo, std::string reaction,
                                                 API::MemberOnlyPayload payload) const;
    QCoro::Task<std::string> starNuvlo(std::string workspaceID, std::string nuvlo, API::StarNuvloPayload payload) const;
    QCoro::Task<std::string> unstarNuvlo(std::string workspaceID, std::string nuvlo,
                                         API::UnstarNuvloPayload payload) const;
    QCoro::Task<core::AnyQueryStreamable<core::NuvloData>> listGroupNuvlos(std::string workspaceID, std::string group,
                                                               core::NextQuery payload) const;
    QCoro::Task<API::CopyNuvloResponse> copyNuvlo(std::string workspaceID, std::string nuvlo,
                                                  API::CopyNuvloPayload payload) const;
    QCoro::Task<std::string> addNuvloLastView(std::string workspaceID, std::string nuvlo,
                                              API::AddNuvloLastViewPayload payload) const;
    QCoro::Task<std::string> updateUserData(std::string userID, API::UpdateUserDataPayload payload) const;
    QCoro::Task<core::GroupViewNuvlosStat> listGroupViewNuvlosStat(std::string workspaceID, std::string group,
                                                             API::ListGroupViewNuvlosStatQuery query) const;
    QCoro::Task<std::string> sendWorkspaceInvitations(std::string workspaceID, std::string invitation,
                                                      API::SendEmailPayload payload) const;
    QCoro::Task<core::AnyStreamable<core::Connection>> getSupportedConnections() const;

private:
    // Sends one case of the table and hands back the accepted answer or the error unchanged.
    template <class T>
    QCoro::Task<T> send(API endpoint) const;

    void useToken(std::shared_ptr<NuvloAuthMiddleware> auth);
};

}  // namespace nuvlo::store