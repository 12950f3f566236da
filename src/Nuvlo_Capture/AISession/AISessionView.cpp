#include "Nuvlo_Capture/AISession/AISessionView.h"

#include <QFont>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Nuvlo_Capture/AISession/ConversationListView.h"
#include "Nuvlo_Capture/AISession/ConversationRows.h"
#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "Nuvlo_Capture/App/AppStore.h"
// CaptureStore.h holds a QPointer to the card, which needs the full type.
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace nuvlo::capture {

namespace {

using Messages = orvane::essentials::Loadable<std::vector<core::AIAgentConversationSession::Message>>;

Messages messagesOf(const store::NuvloStore* store, const std::string& agent) {
    if (!store) return Messages::notRequested();
    const auto& all = store->aiAgentState.get().conversationMessages;
    const auto found = all.find(agent);
    return found == all.end() ? Messages::notRequested() : found->second;
}

std::optional<bool> hasMoreOf(const store::NuvloStore* store, const std::string& agent) {
    if (!store) return std::nullopt;
    const auto& all = store->aiAgentState.get().hasMoreConversationMessages;
    const auto found = all.find(agent);
    return found == all.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

std::optional<QUrl> AISessionView::goToLink(const std::string& webAppDomain, const core::WorkspaceData& workspace,
                                            const core::GroupData& group) {
    // The configured host and nothing else: a host (with an optional port), no path, no user.
    const QUrl host(QStringLiteral("https://%1/").arg(QString::fromStdString(webAppDomain)), QUrl::StrictMode);
    if (webAppDomain.empty() || !host.isValid() || host.host().isEmpty() || host.path() != "/" ||
        !host.userInfo().isEmpty() || host.hasQuery() || host.hasFragment()) {
        return std::nullopt;
    }
    const QByteArray encoded = "https://" + host.authority(QUrl::FullyEncoded).toUtf8() + "/workspace/" +
                               QUrl::toPercentEncoding(QString::fromStdString(workspace.workspaceID)) + "/view/" +
                               QUrl::toPercentEncoding(QString::fromStdString(group.groupID)) + "?v=masonry";
    QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.host() != host.host()) return std::nullopt;
    return url;
}

QString AISessionView::goToText(const core::GroupData& group) {
    // The button names the channel it opens: a personal one by its own name ("My captures").
    if (group.isWorkspacePublic) return tr("Go to Team hub");
    return group.name.empty() ? tr("Go to Memories") : tr("Go to ") + QString::fromStdString(group.name);
}

AISessionView::AISessionView(AISessionServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("aiSessionView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("aiSessionToolbar");
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(16, 8, 12, 8);
    title_ = new QLabel(toolbar);
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    bar->addWidget(title_);
    bar->addStretch();
    goTo_ = new QPushButton(toolbar);
    goTo_->setObjectName("goToButton");
    goTo_->setCursor(Qt::PointingHandCursor);
    goTo_->hide();
    connect(goTo_, &QPushButton::clicked, this, [this] {
        const auto workspace = services_.appStore ? services_.appStore->currentWorkspace() : std::nullopt;
        const auto group = services_.appStore ? services_.appStore->currentGroup() : std::nullopt;
        if (!workspace || !group) return;
        if (const auto url = goToLink(services_.resolvedWebAppDomain(), *workspace, *group)) services_.open(*url);
    });
    bar->addWidget(goTo_);
    layout->addWidget(toolbar);

    listHolder_ = new QWidget(this);
    auto* stack = new QGridLayout(listHolder_);
    stack->setContentsMargins(0, 0, 0, 0);
    list_ = new ConversationListView(&services_, listHolder_);
    list_->onLoadOlder = [this] { loadOlder(); };
    stack->addWidget(list_, 0, 0);

    loadingOverlay_ = new QWidget(listHolder_);
    loadingOverlay_->setObjectName("loadingOverlay");
    auto* loading = new QVBoxLayout(loadingOverlay_);
    loading->addStretch();
    auto* spinner = new orvane::ui::CircularProgressView(loadingOverlay_);
    spinner->size(24).lineWidth(3);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(tr(kLoadingText), loadingOverlay_);
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);
    loading->addStretch();
    stack->addWidget(loadingOverlay_, 0, 0);
    layout->addWidget(listHolder_, 1);

    auto* blur = new QGraphicsBlurEffect(list_);
    blur->setBlurRadius(kBlurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    list_->setGraphicsEffect(blur);

    const auto onChange = [this] { scheduleRefresh(); };
    if (services_.nuvloStore) subscriptions_.push_back(services_.nuvloStore->changed.subscribe(onChange));
    if (services_.postStore) subscriptions_.push_back(services_.postStore->changed.subscribe(onChange));
    if (services_.destinationChanged) subscriptions_.push_back(services_.destinationChanged->subscribe(onChange));
    refresh();
}

AISessionView::~AISessionView() {
    *alive_ = false;
    // The rows reach the services (the image budget, the caches) as they go: they go now, while
    // the services are still here, not in QWidget's destructor after the members.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

QString AISessionView::title() const { return title_->text(); }

QMessageBox* AISessionView::destinationAlert() const { return alert_; }

void AISessionView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_) refresh();
    });
}

void AISessionView::refresh() {
    refreshPending_ = false;
    const store::NuvloStore* store = services_.nuvloStore;
    using State = orvane::essentials::LoadableState;
    const State userState = store ? store->userInfo.get().state() : State::notRequested;
    const bool hasUser = store && store->userInfo.get().data() && store->userInfo.get().data()->has_value();
    if (wasSignedIn_ && userState == State::notRequested) {
        signedOut();
        return;
    }
    if (userState == State::loaded && hasUser) wasSignedIn_ = true;

    const std::string agent = services_.resolvedAgentConfigID();
    const Messages messages = messagesOf(store, agent);
    isLoading_ = !(userState == State::loaded && messages.state() == State::loaded);
    list_->graphicsEffect()->setEnabled(isLoading_);
    loadingOverlay_->setVisible(isLoading_);

    const auto workspace = services_.appStore ? services_.appStore->currentWorkspace() : std::nullopt;
    const auto group = services_.appStore ? services_.appStore->currentGroup() : std::nullopt;
    title_->setText(workspace ? QString::fromStdString(workspace->name) : QString::fromLatin1(kDefaultTitle));
    if (workspace && group) {
        goTo_->setText(goToText(*group));
        goTo_->setToolTip(goToText(*group));
        goTo_->show();
    } else {
        goTo_->hide();
    }

    static const std::map<QUuid, PostItem> noItems;
    list_->setMessages(
        ConversationRows::displayedMessages(messages, services_.postStore ? services_.postStore->postItems.get() : noItems));

    // The avatars beside the rows follow the current member and the configured agent.
    std::string sources;
    if (const auto member = services_.currentMember()) sources += member->memberID + '\n' + member->avatarURL + '\n';
    if (const auto agentData = services_.configuredAgent()) {
        sources += agentData->agentConfigID + '\n';
        if (agentData->appDecoration && agentData->appDecoration->logo) sources += agentData->appDecoration->logo->string();
    }
    if (sources != avatarSources_) {
        avatarSources_ = sources;
        list_->rebuildRows();
    }

    list_->setCanLoadOlder(!isLoading_ && !pagingOlder_ && hasMoreOf(store, agent).value_or(true));
    showDestinationAlertIfReady();
}

void AISessionView::signedOut() {
    wasSignedIn_ = false;
    list_->clear();
    scheduleImages_.clear();
    waitingForGroup_ = false;
    avatarSources_.clear();
    if (alert_) alert_->close();
    isLoading_ = true;
    list_->graphicsEffect()->setEnabled(true);
    loadingOverlay_->show();
    title_->setText(QString::fromLatin1(kDefaultTitle));
    goTo_->hide();
    window()->close();
}

void AISessionView::loadOlder() {
    if (pagingOlder_ || !services_.nuvloStore || isLoading_) return;
    pagingOlder_ = true;
    list_->setCanLoadOlder(false);
    [](AISessionView* self, store::NuvloStore* store, std::string agent, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        auto page = store->loadAIConversationMessagesPublishingError(std::move(agent),
                                                                    store::NuvloStore::LoadMoreOption::older(std::nullopt), true);
        co_await std::move(page);
        if (!*alive) co_return;
        self->pagingOlder_ = false;
        self->scheduleRefresh();
    }(this, services_.nuvloStore, services_.resolvedAgentConfigID(), alive_);
}

void AISessionView::scheduleAICapture(std::vector<QImage> images) {
    scheduleImages_ = std::move(images);
    waitingForGroup_ = true;
    showDestinationAlertIfReady();
}

void AISessionView::showDestinationAlertIfReady() {
    if (!waitingForGroup_ || !services_.appStore) return;
    const auto group = services_.appStore->currentGroup();
    if (!group) return;  // the next change of the stores looks again
    waitingForGroup_ = false;
    const auto workspace = services_.appStore->currentWorkspace();
    const QString text = tr("Are you sure to post to\n") +
                         QStringLiteral("%1 - %2").arg(QString::fromStdString(workspace ? workspace->name : ""),
                                                      QString::fromStdString(group->name));
    if (alert_ && alert_->isVisible()) {
        alert_->setText(text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Warning"), text, QMessageBox::NoButton, this);
    box->setObjectName("destinationAlert");
    box->setTextFormat(Qt::PlainText);
    box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = box->addButton(tr("Confirm"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirm, &QPushButton::clicked, this, [this] { confirmDestination(); });
    alert_ = box;
    box->open();
}

void AISessionView::confirmDestination() {
    if (scheduleImages_.empty() || !services_.appStore || !services_.postStore) return;
    const auto workspace = services_.appStore->currentWorkspace();
    const auto group = services_.appStore->currentGroup();
    if (!workspace || !group) return;
    // The queue reports its own outcome (the capture's row and a notification).
    services_.postStore->post(std::string(), scheduleImages_, *workspace, *group);
}

void AISessionView::didPerformCaptureOnScreen() { list_->scrollToNewest(); }

QWidget* makeAISessionView(const WindowManager::SharedObjects& shared) {
    AISessionServices services;
    services.nuvloStore = shared.nuvloStore;
    services.appStore = shared.appStore;
    services.postStore = shared.postStore;
    // The copies the queue's uploads left, so a capture's row shows it before (or without) its
    // uploaded file.
    if (shared.postStore) services.imageCache = &shared.postStore->imageCache();
    services.analytics = &Analytics::shared();
    if (shared.appStore) services.destinationChanged = &shared.appStore->changed;
    auto* view = new AISessionView(std::move(services));
    if (shared.captureStore) {
        QObject::connect(shared.captureStore, &CaptureStore::notificationPosted, view, [view](const QString& name) {
            if (name == QLatin1String(CaptureStore::kDidPerfromCaptureOnScreen)) view->didPerformCaptureOnScreen();
        });
    }
    return view;
}

}  // namespace nuvlo::capture
