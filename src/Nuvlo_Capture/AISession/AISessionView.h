#pragma once

// The AI session window's content: a toolbar with the current workspace's name and a link to
// the current group in the web application; the conversation with the AI agent (newest at the
// bottom); a blur with "Loading..." until the signed-in user and the conversation are loaded;
// and a confirmation before images handed over from elsewhere are posted to the current
// workspace and group. The view follows the stores' change signals. Signing out closes the
// window and drops the conversation it showed.

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/App/WindowManager.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloRuntime/Published.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace nuvlo::capture {

class ConversationListView;

class AISessionView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kDefaultTitle = "Nuvlo Capture";
    static constexpr const char* kLoadingText = "Loading...";
    static constexpr int kBlurRadius = 8;

    explicit AISessionView(AISessionServices services, QWidget* parent = nullptr);
    ~AISessionView() override;

    // The link to a group in the web application, on the deployment's web-application host
    // only; the IDs are percent-encoded path segments. Nothing when the host is not a plain
    // host name.
    static std::optional<QUrl> goToLink(const std::string& webAppDomain, const core::WorkspaceData& workspace,
                                        const core::GroupData& group);
    static QString goToText(const core::GroupData& group);

    // Images handed over to be posted once the user confirms the destination. The alert waits
    // for a current group (reacting to the stores' changes) when there is none yet.
    void scheduleAICapture(std::vector<QImage> images);
    // Recorded only; nothing is shown for it.
    void sizeExceedLimitAlert() { pastedImagesExceedSize_ = true; }
    // A capture was started somewhere: show the newest message.
    void didPerformCaptureOnScreen();

    bool isLoading() const noexcept { return isLoading_; }
    bool pastedImagesExceedSize() const noexcept { return pastedImagesExceedSize_; }
    QString title() const;
    QPushButton* goToButton() const noexcept { return goTo_; }
    QMessageBox* destinationAlert() const;
    ConversationListView* list() const noexcept { return list_; }
    QWidget* loadingOverlay() const noexcept { return loadingOverlay_; }
    const AISessionServices& services() const noexcept { return services_; }

    // Reads the stores again now (the change signals schedule this for the next turn).
    void refresh();

private:
    void scheduleRefresh();
    void showDestinationAlertIfReady();
    void confirmDestination();
    void loadOlder();
    void signedOut();

    AISessionServices services_;
    QLabel* title_ = nullptr;
    QPushButton* goTo_ = nullptr;
    ConversationListView* list_ = nullptr;
    QWidget* listHolder_ = nullptr;
    QWidget* loadingOverlay_ = nullptr;
    QPointer<QMessageBox> alert_;
    std::vector<QImage> scheduleImages_;
    bool waitingForGroup_ = false;
    bool pastedImagesExceedSize_ = false;
    bool isLoading_ = true;
    bool refreshPending_ = false;
    bool wasSignedIn_ = false;
    bool pagingOlder_ = false;
    std::string avatarSources_;
    std::vector<runtime::Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The view of the AI session window, built from the stores the window manager hands out.
QWidget* makeAISessionView(const WindowManager::SharedObjects& shared);

}  // namespace nuvlo::capture
