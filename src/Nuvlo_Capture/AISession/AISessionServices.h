#pragma once

// What the views of the AI session window read and call: the stores, the upload cache that shows
// a capture before its remote copy loads, analytics, and the actions that leave the window
// (opening a link, restarting the uploads before a capture is sent again). The window owns one
// and hands every row a pointer to it; unit tests fill in only what they look at.

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "NuvloCore/AIAgent/AIAgentData.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloRuntime/Published.h"

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

class CaptureAnalytics;
class CaptureDestination;
class PostStore;
class ThumbnailBudget;
class UploadedImageCache;

struct AISessionServices {
    store::NuvloStore* nuvloStore = nullptr;
    CaptureDestination* appStore = nullptr;
    PostStore* postStore = nullptr;
    UploadedImageCache* imageCache = nullptr;  // the process-wide cache when null
    ThumbnailBudget* thumbnails = nullptr;     // the application's budget when null
    CaptureAnalytics* analytics = nullptr;     // nothing is recorded when null
    std::string agentConfigID;                 // NuvloEnv's when empty
    std::string webAppDomain;                  // NuvloEnv's when empty
    // Runs before a failed capture is sent again; the shared object storage's restart when null.
    std::function<QCoro::Task<void>()> restartUploads;
    // Fires when the current workspace or group may have changed (the application's choices).
    runtime::ChangeSignal* destinationChanged = nullptr;
    // Opens a web link; QDesktopServices when null.
    std::function<void(const QUrl&)> openURL;

    std::string resolvedAgentConfigID() const;
    std::string resolvedWebAppDomain() const;
    UploadedImageCache& resolvedImageCache() const;
    ThumbnailBudget& resolvedThumbnailBudget() const;
    // The signed-in user's membership in the current workspace; nothing without one.
    std::optional<core::MemberData> currentMember() const;
    // The configured agent among the store's agents; nothing before they are loaded.
    std::optional<core::AIAgentData> configuredAgent() const;
    void open(const QUrl& url) const;
};

}  // namespace nuvlo::capture
