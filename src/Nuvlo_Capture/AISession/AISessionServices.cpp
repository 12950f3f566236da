#include "Nuvlo_Capture/AISession/AISessionServices.h"

#include "Nuvlo_Capture/AISession/ThumbnailBudget.h"

#include <QDesktopServices>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::capture {

std::string AISessionServices::resolvedAgentConfigID() const {
    return agentConfigID.empty() ? core::NuvloEnv::agentConfigID() : agentConfigID;
}

std::string AISessionServices::resolvedWebAppDomain() const {
    return webAppDomain.empty() ? core::NuvloEnv::domain() : webAppDomain;
}

UploadedImageCache& AISessionServices::resolvedImageCache() const {
    return imageCache ? *imageCache : uploadedImageCache();
}

ThumbnailBudget& AISessionServices::resolvedThumbnailBudget() const { return thumbnails ? *thumbnails : thumbnailBudget(); }

std::optional<core::MemberData> AISessionServices::currentMember() const {
    if (!appStore) return std::nullopt;
    const auto workspace = appStore->currentWorkspace();
    if (!workspace) return std::nullopt;
    return workspace->userMemberInfo;
}

std::optional<core::AIAgentData> AISessionServices::configuredAgent() const {
    if (!nuvloStore) return std::nullopt;
    const std::string wanted = resolvedAgentConfigID();
    for (const auto& agent : nuvloStore->aiAgentState.get().agents) {
        if (agent.agentConfigID == wanted) return agent;
    }
    return std::nullopt;
}

void AISessionServices::open(const QUrl& url) const {
    if (openURL) {
        openURL(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace nuvlo::capture
