// The AI session window over a real (offline) store whose state the tests set directly: the
// loading blur, the toolbar and its link, the confirmation before handed-over images are posted,
// the placeholder of an uploading capture, failed rows, and signing out. Screenshots of each
// state go to <build>/screenshots/Nuvlo_Capture/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Nuvlo_Capture/AISession/AISessionView.h"
#include "Nuvlo_Capture/AISession/ConversationListView.h"
#include "Nuvlo_Capture/AISession/ImageElementView.h"
#include "Nuvlo_Capture/AISession/MessageRowView.h"
#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::AISessionServices;
using nuvlo::capture::AISessionView;
using nuvlo::capture::ImageElementView;
using nuvlo::capture::MessageRowView;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using nuvlo::core::GroupData;
using nuvlo::core::WorkspaceData;
using nuvlo::store::NuvloStore;
using Message = nuvlo::core::AIAgentConversationSession::Message;
using Element = nuvlo::core::CardElement;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;

// The view's services and the store's message maps both use this key; with two different keys the
// view would watch an entry that setMessages never fills.
constexpr const char* kAgent = "agent-test";

// Renders the widget off screen with grab and saves it as a PNG. The folder is made first because
// saving a pixmap does not create missing folders. A failed save fails the test and prints the
// path, but the test goes on.
void saveScreenshot(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture"));
    const QString path = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture/%1.png").arg(name);
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// Runs five rounds of event handling because one event may post another, such as a relayout after
// a state change. It does not wait for timers that are due later or for work on other threads; for
// those the tests use waitUntil.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Replaces the two calls that would send something with ones that write down their arguments. The
// inherited postItems stays in use, so a test can put an uploading item there by hand and the view
// sees it as it would any other.
class RecordingPostStore : public PostStore {
public:
    // The only service supplied is a dump that ignores its text, so items changed by a test are
    // written nowhere.
    RecordingPostStore() : PostStore(Services{.dump = [](const std::string&) {}}) {}
    struct Post {
        std::string text;
        std::size_t images;
        std::string workspaceID;
        std::string groupID;
    };
    std::vector<Post> posts;
    std::vector<std::string> retries;

    QCoro::Task<void> post(std::string text, std::vector<QImage> images, WorkspaceData workspace,
                           GroupData group) override {
        // Only the number of images is kept, not the pixels. A QCoro task starts running when it
        // is called, so the entry is in the list by the time post returns to the view.
        posts.push_back({text, images.size(), workspace.workspaceID, group.groupID});
        co_return;
    }
    QCoro::Task<void> retry(std::string itemID) override {
        retries.push_back(itemID);
        co_return;
    }
};

// Builds a message with one card holding one text element, all named after the id: "r-1" gives the
// card "card-r-1" and the element "t-r-1". The message also names itself as the one it replies to,
// so a test that needs an answer to another message overwrites replyToMessageID. The card is added
// even for an empty text, which is why tests with image-only messages clear actionCards.
Message textMessage(std::string id, Message::AuthorType author, std::string text) {
    Message message;
    message.messageID = id;
    message.replyToMessageID = id;
    message.authorType = author;
    nuvlo::core::ActionCard card;
    card.id = "card-" + id;
    card.elements.push_back(Element{Element::TextElement::withText("t-" + id, std::move(text))});
    message.actionCards.push_back(card);
    return message;
}

// Each test gets a fresh store, preferences in a temporary folder and a shown window, and then
// drives the window by changing store state rather than by calling the view. Nobody is signed in
// and no destination is chosen at the start, so most tests begin with signIn and
// chooseDestination.
class AISessionWindow : public ::testing::Test {
protected:
    AISessionWindow() : defaults(directory.path().toStdString()), appStore(&defaults) {
        // The address is on the loopback interface, so a request the store starts by itself does
        // not leave the machine. Tests never depend on an answer; they write the state an answer
        // would have led to.
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        store = std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
        // The app store is constructed while the store pointer is still empty, so the link is made
        // here, before the view that uses both is built.
        appStore.nuvloStore = store.get();
        AISessionServices sessionServices;
        sessionServices.nuvloStore = store.get();
        sessionServices.appStore = &appStore;
        sessionServices.postStore = &postStore;
        sessionServices.agentConfigID = kAgent;
        sessionServices.webAppDomain = "app.nuvlo.test";
        // The view listens to the app store's own change signal, so setLastGroupID in a test is
        // enough to update the toolbar.
        sessionServices.destinationChanged = &appStore.changed;
        sessionServices.restartUploads = []() -> QCoro::Task<void> { co_return; };
        // Links are collected rather than handed to the desktop, so a click opens no browser and
        // the test can compare the address.
        sessionServices.openURL = [this](const QUrl& url) { opened.push_back(url); };
        view = std::make_unique<AISessionView>(std::move(sessionServices));
        view->resize(480, 700);
        view->show();
        settle();
    }
    // The view goes first so that it can start no further work, then the store is given time to
    // end its running tasks. The wait has to come before the members are destroyed, since a
    // running task may still use them; if tasks remain when it gives up, the test fails.
    void TearDown() override {
        view.reset();
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    void signIn() {
        nuvlo::core::UserInfo user;
        user.user.id = "u-alice";
        user.user.name = "Alice";
        store->userInfo.set(NuvloStore::UserInfoState::loaded(user));
    }
    // Files the messages under the test agent's key, and the flag for older pages in the same
    // modify call, so the two change together. The flag is false unless given; passing an empty
    // optional leaves the stored flag as it was.
    void setMessages(Loadable<std::vector<Message>> messages, std::optional<bool> hasMore = false) {
        store->aiAgentState.modify([&](auto& state) {
            state.conversationMessages[kAgent] = std::move(messages);
            if (hasMore) state.hasMoreConversationMessages[kAgent] = *hasMore;
        });
    }
    // Fills in the workspace, its two groups and then the stored choice of the team group. The
    // flag decides how that group is named: when true the toolbar test expects "Team hub", when
    // false the alert test expects the group's own name, "Design".
    void chooseDestination(bool workspacePublic) {
        WorkspaceData workspace;
        workspace.workspaceID = "w-acme";
        workspace.name = "Acme";
        workspace.userMemberInfo.memberID = "m-alice";
        workspace.userMemberInfo.name = "Alice";
        store->allWorkspaces.set(Loadable<nuvlo::core::AnyStreamable<WorkspaceData>>::loaded({{workspace}, std::nullopt}));
        nuvlo::core::WorkspaceMemoryGroupsData groups;
        groups.team.groupID = "g-design";
        groups.team.name = "Design";
        groups.team.isWorkspacePublic = workspacePublic;
        groups.personal.groupID = "g-mine";
        groups.personal.name = "My captures";
        // The map key must equal the workspace ID stored just below, or the chosen group could not
        // be found among the loaded ones.
        store->workspacesMemoryGroups.modify([&](auto& all) { all["w-acme"] = Loadable<nuvlo::core::WorkspaceMemoryGroupsData>::loaded(groups); });
        appStore.setLastWorkspaceID("w-acme");
        appStore.setLastGroupID("g-design");
    }

    // The order of these members matters. They are built from top to bottom, so the folder exists
    // before the preferences kept in it, and destroyed from bottom to top, so the view goes before
    // the stores and the list of opened links it points to.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store;
    nuvlo::capture::AppStore appStore;
    RecordingPostStore postStore;
    std::vector<QUrl> opened;
    std::unique_ptr<AISessionView> view;
};

// The dark appearance the screenshots are also taken in.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xE5, 0xE5, 0xE5));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, QColor(0xE5, 0xE5, 0xE5));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, QColor(0xE5, 0xE5, 0xE5));
    dark.setColor(QPalette::Link, QColor(0x70, 0xA7, 0xEA));
    return dark;
}

// Walks the conversation through its states one at a time. Not requested, loading and failed all
// keep the overlay up; it is lifted only once a user and a loaded conversation are both there.
TEST_F(AISessionWindow, LoadsUntilBothTheUserAndTheConversationAreLoaded) {
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(view->loadingOverlay()->isVisible());
    EXPECT_TRUE(view->loadingOverlay()->findChild<QLabel*>()->text() == "Loading...");
    EXPECT_EQ(view->title(), "Nuvlo Capture");
    EXPECT_FALSE(view->goToButton()->isVisible());
    saveScreenshot(*view, "ai-session-loading");

    signIn();
    settle();
    EXPECT_TRUE(view->isLoading());  // the messages are not requested yet
    setMessages(Loadable<std::vector<Message>>::isLoading());
    settle();
    EXPECT_TRUE(view->isLoading());
    // A failure without an earlier value still counts as loading, so the user sees the overlay
    // here and not an empty list.
    setMessages(Loadable<std::vector<Message>>::failed(std::nullopt, orvane::essentials::LoadableError::notFound()));
    settle();
    EXPECT_TRUE(view->isLoading());
    // An empty conversation is a loaded one: having no messages must not keep the overlay up.
    setMessages(Loadable<std::vector<Message>>::loaded({}));
    settle();
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->loadingOverlay()->isVisible());
    // The blur is switched off, not removed. The check reads through the effect pointer, so the
    // list has to keep its effect object after loading.
    EXPECT_FALSE(view->list()->graphicsEffect()->isEnabled());
}

// The title is the workspace's name, while the button is named after the chosen group. The team
// group is public in its workspace here, so the button reads "Team hub" although the group is
// called "Design".
TEST_F(AISessionWindow, TheToolbarNamesTheWorkspaceAndLinksToTheGroup) {
    signIn();
    chooseDestination(true);
    settle();
    EXPECT_EQ(view->title(), "Acme");
    ASSERT_TRUE(view->goToButton()->isVisible());
    EXPECT_EQ(view->goToButton()->text(), "Go to Team hub");
    EXPECT_EQ(view->goToButton()->toolTip(), "Go to Team hub");
    // The click goes through the openURL callback of the fixture, which appends the address to
    // opened. The size is asserted before the first entry is read.
    view->goToButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://app.nuvlo.test/workspace/w-acme/view/g-design?v=masonry");

    // Only the stored group changes; no workspace or group data is touched. The personal group is
    // not marked public, so its own name appears on the button.
    appStore.setLastGroupID("g-mine");
    settle();
    EXPECT_EQ(view->goToButton()->text(), "Go to My captures");
}

// Building the link needs no window, so this is a plain test that calls the static function once
// per case.
TEST(AISessionViewLink, OnlyTheDeploymentsHostWithEncodedIDs) {
    WorkspaceData workspace;
    workspace.workspaceID = "w-1";
    GroupData group;
    group.groupID = "g-1";
    struct Case {
        std::string domain;
        std::string workspaceID;
        std::string groupID;
        std::optional<std::string> link;
    };
    // A port stays part of the host. In IDs the characters that have a meaning in an address are
    // escaped: "g/1?x=1" becomes "g%2F1%3Fx%3D1", so its slash starts no new segment and its
    // question mark no query. The dots of "../../evil" stay, but with both slashes escaped they
    // sit inside one segment and do not climb the path. An empty optional means that no link may
    // be built.
    const Case cases[] = {
        {"app.nuvlo.test", "w-1", "g-1", "https://app.nuvlo.test/workspace/w-1/view/g-1?v=masonry"},
        {"127.0.0.1:8443", "w-1", "g-1", "https://127.0.0.1:8443/workspace/w-1/view/g-1?v=masonry"},
        // IDs from the service cannot leave their path segment or reach another host.
        {"app.nuvlo.test", "../../evil", "g/1?x=1", "https://app.nuvlo.test/workspace/..%2F..%2Fevil/view/g%2F1%3Fx%3D1?v=masonry"},
        {"app.nuvlo.test", "@evil.example", "g-1", "https://app.nuvlo.test/workspace/%40evil.example/view/g-1?v=masonry"},
        // A domain that is more than a host is refused.
        {"evil.example/path", "w-1", "g-1", std::nullopt},
        {"user@app.nuvlo.test", "w-1", "g-1", std::nullopt},
        {"", "w-1", "g-1", std::nullopt},
    };
    for (const auto& c : cases) {
        workspace.workspaceID = c.workspaceID;
        group.groupID = c.groupID;
        const auto link = AISessionView::goToLink(c.domain, workspace, group);
        // Full encoding is asked for because the default text form of a QUrl may show some escapes
        // decoded, which would hide whether the ID was escaped.
        EXPECT_EQ(link ? std::optional(link->toString(QUrl::FullyEncoded).toStdString()) : std::nullopt, c.link)
            << c.domain << " " << c.workspaceID;
    }
}

// Images handed over too early are kept until a destination is known, then the user is asked.
// Nothing is posted before Confirm, and both images of one hand-over end up in a single post.
TEST_F(AISessionWindow, HandedOverImagesWaitForAGroupAndPostOnlyWhenConfirmed) {
    signIn();
    view->scheduleAICapture({QImage(10, 10, QImage::Format_RGB32), QImage(10, 10, QImage::Format_RGB32)});
    settle();
    EXPECT_EQ(view->destinationAlert(), nullptr);  // no group yet: it waits

    chooseDestination(false);  // the change of the choices alone brings the alert up
    settle();
    QMessageBox* alert = view->destinationAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Warning");
    EXPECT_EQ(alert->text(), "Are you sure to post to\nAcme - Design");
    ASSERT_EQ(alert->buttons().size(), 2);
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    // Any button not labelled "Cancel" lands in confirm. The count of two before the loop and the
    // check for both pointers after it make sure that each was found, and the label check then
    // pins down the second.
    for (auto* button : alert->buttons()) (button->text() == "Cancel" ? cancel : confirm) = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(cancel && confirm);
    EXPECT_EQ(confirm->text(), "Confirm");
    confirm->click();
    settle();
    ASSERT_EQ(postStore.posts.size(), 1u);
    EXPECT_EQ(postStore.posts[0].text, "");
    EXPECT_EQ(postStore.posts[0].images, 2u);
    EXPECT_EQ(postStore.posts[0].workspaceID, "w-acme");
    EXPECT_EQ(postStore.posts[0].groupID, "g-design");

    // Cancel sends nothing; an empty hand-over sends nothing either.
    view->scheduleAICapture({QImage(4, 4, QImage::Format_RGB32)});
    settle();
    ASSERT_TRUE(view->destinationAlert());
    // The next hand-over follows this click with no settle in between, so a cancelled alert must
    // not stand in the way of one raised right after it.
    for (auto* button : view->destinationAlert()->buttons()) {
        if (button->text() == "Cancel") button->click();
    }
    // An empty hand-over still raises the alert; it is the confirmation that must then post
    // nothing.
    view->scheduleAICapture({});
    settle();
    ASSERT_TRUE(view->destinationAlert());
    for (auto* button : view->destinationAlert()->buttons()) {
        if (button->text() == "Confirm") button->click();
    }
    settle();
    // The one post counted is the one from the first half of the test, so neither the cancelled
    // image nor the empty hand-over has added another.
    EXPECT_EQ(postStore.posts.size(), 1u);

    view->sizeExceedLimitAlert();
    EXPECT_TRUE(view->pastedImagesExceedSize());
}

TEST_F(AISessionWindow, ConversationPlaceholderFailedRowsRetryAndSignOut) {
    signIn();
    chooseDestination(true);
    // The text has bold, a list and a link so that the screenshots show formatted content; no
    // check below looks at the formatting.
    auto reply = textMessage("r-1", Message::AuthorType::assistant,
                             "Filed **Invoices** as a post.\n- due Tuesday\n- [open it](https://app.nuvlo.test/p/1)");
    reply.replyToMessageID = "CAPTURE-1";
    auto capture = textMessage("CAPTURE-1", Message::AuthorType::user, "");
    // Without its card the message has only its media, as a capture sent without text has.
    capture.actionCards.clear();
    capture.medias = std::vector<Message::Media>{Message::Media::url("https://cdn.example/a.png?width=1600&height=900")};
    auto failed = textMessage("CAPTURE-2", Message::AuthorType::user, "");
    failed.actionCards.clear();
    failed.status = Message::Status::error;
    // The captures differ in shape: one address states a wide size, one a tall size and two state
    // none, and the failed message holds three images while the first holds one.
    failed.medias = std::vector<Message::Media>{Message::Media::url("https://cdn.example/b.png?width=900&height=1600"),
                                                Message::Media::url("https://cdn.example/c.png"),
                                                Message::Media::url("https://cdn.example/d.png")};
    // A failed answer with neither cards nor media: the row has nothing to show but its failure,
    // and it must still offer a retry.
    auto failedReply = textMessage("r-2", Message::AuthorType::assistant, "");
    failedReply.actionCards.clear();
    failedReply.status = Message::Status::error;
    failedReply.replyToMessageID = "CAPTURE-2";
    setMessages(Loadable<std::vector<Message>>::loaded({capture, reply, failed, failedReply}));
    settle();
    ASSERT_FALSE(view->isLoading());
    EXPECT_EQ(view->list()->messageCount(), 4);
    EXPECT_TRUE(view->list()->isAtBottom());
    saveScreenshot(*view, "ai-session-error-row");

    // Retry: the capture row names its own message, the reply row the capture it answers.
    auto* failedCapture = qobject_cast<MessageRowView*>(view->list()->rowOf("CAPTURE-2"));
    auto* failedAnswer = qobject_cast<MessageRowView*>(view->list()->rowOf("r-2"));
    // The casts give null both when there is no row for the ID and when the row is of another
    // type, so this one check covers both before the rows are used.
    ASSERT_TRUE(failedCapture && failedAnswer);
    failedCapture->retry();
    failedAnswer->retry();
    settle();
    EXPECT_EQ(postStore.retries, (std::vector<std::string>{"CAPTURE-2", "CAPTURE-2"}));

    // An uploading newest capture adds the placeholder at the bottom.
    PostItem uploading;
    // The new ID matches none of the four messages, so the item cannot be taken for a capture
    // already in the conversation. That is what brings the count from 4 to 5.
    uploading.id = QUuid::createUuid();
    uploading.createdAt = nuvlo::runtime::Date::now();
    uploading.status.kind = PostItem::Status::Kind::uploading;
    postStore.postItems.modify([&](auto& items) { items[uploading.id] = uploading; });
    settle();
    EXPECT_EQ(view->list()->messageCount(), 5);
    const auto rows = view->list()->builtRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front()->findChild<QLabel*>() != nullptr);
    // Removes the failed pair and the uploading item together, so the next two screenshots show
    // just the answered capture, in light and then in dark colours.
    setMessages(Loadable<std::vector<Message>>::loaded({capture, reply}));
    postStore.postItems.set({});
    settle();
    saveScreenshot(*view, "ai-session-conversation");

    view->setPalette(darkPalette());
    settle();
    saveScreenshot(*view, "ai-session-dark");

    // Signing out closes the window and drops what it showed.
    store->userInfo.set(NuvloStore::UserInfoState::notRequested());
    // The test changes only the user, not the messages, yet the window must close and the list
    // must be empty, with no row left behind.
    settle();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->list()->messageCount(), 0);
    EXPECT_TRUE(view->list()->builtRows().empty());
}

// A capture only a few pixels big, held in memory: its four coloured quarters fill the square
// box, every edge between them sharp, and the frame is never left blank.
TEST_F(AISessionWindow, ATinyCaptureFillsItsBoxWithSharpPixels) {
    signIn();
    chooseDestination(true);
    // Indexed by row, then column. The four colours all differ, so a picture that is mirrored,
    // turned or has its colour channels swapped fails the comparison.
    const QColor quarters[2][2] = {{QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xA0, 0x40)},
                                   {QColor(0x30, 0x50, 0xE0), QColor(0xF0, 0xC0, 0x20)}};
    auto pixels = std::make_shared<nuvlo::core::RGBAImage>();
    pixels->width = 12;
    pixels->height = 12;
    // Writes the pixels row by row, four bytes each with full opacity, 576 bytes in all. Dividing
    // by 6 turns 0 to 5 into 0 and 6 to 11 into 1, which picks the quarter.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const QColor& colour = quarters[y / 6][x / 6];
            pixels->bytes.insert(pixels->bytes.end(), {std::uint8_t(colour.red()), std::uint8_t(colour.green()),
                                                       std::uint8_t(colour.blue()), 255});
        }
    }
    auto capture = textMessage("CAPTURE-1", Message::AuthorType::user, "");
    capture.actionCards.clear();
    capture.medias = std::vector<Message::Media>{Message::Media::image(pixels)};
    setMessages(Loadable<std::vector<Message>>::loaded({capture}));
    settle();
    auto* image = view->findChild<ImageElementView*>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->isLocal());
    // The thumbnail is not there at once, so the test waits for it and then settles to let it be
    // painted. Grabbing earlier could catch an empty frame.
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return image->hasLocalThumbnail(); }));
    settle();
    // The box must be larger than the 12 pixels of the capture. Without enlargement the edges
    // would be sharp whatever the scaling, and the checks below would prove nothing.
    ASSERT_GT(image->width(), 12);
    EXPECT_EQ(image->width(), image->height());

    const QPalette dark = darkPalette();
    for (const auto& [palette, name] : {std::pair{QPalette(), "ai-session-tiny-capture"},
                                        std::pair{dark, "ai-session-tiny-capture-dark"}}) {
        SCOPED_TRACE(name);
        view->setPalette(palette);
        settle();
        // Sample points are computed from the widget's width and read from the grabbed image, so
        // the two must have the same scale, that is, a device pixel ratio of 1.
        const QImage shown = image->grab().toImage();
        const int side = image->width();
        const int middle = side / 2;
        // The middle of each quarter, and a pixel either side of each edge between quarters.
        for (const int y : {side / 4, middle - 2, middle + 2, side - side / 4}) {
            // For a side of 120 the points are 30, 58, 62 and 90 in each direction, 16 in all.
            // Those at 58 and 62 lie two pixels from the edge at 60, where smooth scaling would
            // have mixed neighbouring colours, so an exact match shows that it was not used.
            for (const int x : {side / 4, middle - 2, middle + 2, side - side / 4}) {
                const QColor expected = quarters[y < middle ? 0 : 1][x < middle ? 0 : 1];
                EXPECT_EQ(shown.pixelColor(x, y).rgb(), expected.rgb()) << "at " << x << "," << y;
            }
        }
        saveScreenshot(*view, name);
    }
}

// Only rows near the bottom are built at first, the rest on scrolling up. Older pages are asked
// for at the top, and only while the store says that there are more.
TEST_F(AISessionWindow, LongConversationsBuildRowsLazilyAndAskForOlderPagesAtTheTop) {
    signIn();
    std::vector<Message> messages;
    for (int i = 0; i < 300; ++i) {
        messages.push_back(textMessage("m-" + std::to_string(i), i % 2 ? Message::AuthorType::assistant : Message::AuthorType::user,
                                       "Message number " + std::to_string(i)));
    }
    int olderRequests = 0;
    setMessages(Loadable<std::vector<Message>>::loaded(messages), false);
    settle();
    const int builtAtFirst = view->list()->builtCount();
    EXPECT_GT(builtAtFirst, 0);
    EXPECT_LT(builtAtFirst, 60);  // only about a screen and a half
    EXPECT_TRUE(view->list()->isAtBottom());
    EXPECT_TRUE(view->list()->rowOf("m-299"));

    // Scrolling to the top builds older rows step by step until all are there.
    view->list()->onLoadOlder = [&] { ++olderRequests; };
    // Each round returns to the top because rows built above can move the scroll position away
    // from it. The limit of 400 rounds ends the loop if the list stops building, so the count
    // check fails instead of the test hanging.
    for (int i = 0; i < 400 && view->list()->builtCount() < 300; ++i) {
        view->list()->verticalScrollBar()->setValue(0);
        settle();
    }
    EXPECT_EQ(view->list()->builtCount(), 300);
    EXPECT_EQ(olderRequests, 0);  // the store says there is nothing older
    // The same messages are set again with only the flag changed, so the request that follows can
    // come from the flag alone. Nothing answers it, so more than one request is accepted.
    setMessages(Loadable<std::vector<Message>>::loaded(messages), true);
    view->list()->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_GE(olderRequests, 1);
    // Makes sure that the wait below starts away from the bottom; otherwise it would succeed at
    // once without the capture having done anything.
    EXPECT_FALSE(view->list()->isAtBottom());

    // A capture started elsewhere brings the newest message back within half a second.
    view->didPerformCaptureOnScreen();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return view->list()->isAtBottom(); }, std::chrono::seconds(2)));
}

// A day of captures at the bottom of the window keeps only the newest screens of rows; the rows
// let go are built again, whole, as the user scrolls up to them.
TEST_F(AISessionWindow, AtTheBottomRowsFarUpAreLetGoAndBuiltAgainWhenScrolledTo) {
    signIn();
    std::vector<Message> messages;
    // Appends to the one growing list. Each later setMessages call passes a copy of the whole
    // conversation, as the store would hold it, not just the new message.
    const auto add = [&](int i) {
        messages.push_back(textMessage("m-" + std::to_string(i), i % 2 ? Message::AuthorType::assistant : Message::AuthorType::user,
                                       "Message number " + std::to_string(i)));
    };
    for (int i = 0; i < 200; ++i) add(i);
    setMessages(Loadable<std::vector<Message>>::loaded(messages), false);
    settle();
    const auto* list = view->list();
    // Scrolls to the top again and again until every message has a row, and returns whether that
    // was reached within 400 rounds. It is used twice: to build everything at first and to rebuild
    // what was let go.
    const auto scrollToTopUntilAllBuilt = [&] {
        for (int i = 0; i < 400 && list->builtCount() < list->messageCount(); ++i) {
            list->verticalScrollBar()->setValue(0);
            settle();
        }
        return list->builtCount() == list->messageCount();
    };
    ASSERT_TRUE(scrollToTopUntilAllBuilt());

    // Scrolled up, a new message lets nothing go and what is on screen stays where it is.
    const int value = list->verticalScrollBar()->value();
    add(200);
    setMessages(Loadable<std::vector<Message>>::loaded(messages), false);
    settle();
    EXPECT_EQ(list->builtCount(), 201);
    EXPECT_TRUE(list->rowOf("m-0"));
    EXPECT_EQ(list->verticalScrollBar()->value(), value);

    // Back at the bottom, the rows more than a few screens up go.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(list->isAtBottom());
    // Kept as the yardstick for the messages that follow, after the scroll to the bottom has let
    // the distant rows go.
    const int keptAtBottom = list->builtCount();
    EXPECT_LT(keptAtBottom, 80);
    EXPECT_FALSE(list->rowOf("m-0"));
    // Adds up the row heights to measure in screens what was kept. The lower bound catches letting
    // go of too much, the upper one of too little; one screen of slack is allowed since only whole
    // rows can go.
    int builtHeight = 0;
    for (const QWidget* row : list->builtRows()) builtHeight += row->height();
    EXPECT_GE(builtHeight, list->viewport()->height() * 2);  // more than the list builds by itself
    EXPECT_LE(builtHeight, list->viewport()->height() * (nuvlo::capture::ConversationListView::kScreensKeptAtBottom + 1));

    // New messages at the bottom keep it so, each built as it comes and in view.
    for (int i = 201; i < 240; ++i) {
        add(i);
        setMessages(Loadable<std::vector<Message>>::loaded(messages), false);
        settle();
        ASSERT_TRUE(list->rowOf("m-" + std::to_string(i)));
        EXPECT_TRUE(list->isAtBottom());
        EXPECT_LE(list->builtCount(), keptAtBottom + 2);
    }

    // Scrolled to the top again, every row is there with its text, the oldest at the top.
    ASSERT_TRUE(scrollToTopUntilAllBuilt());
    list->verticalScrollBar()->setValue(0);
    settle();
    auto* oldest = list->rowOf("m-0");
    ASSERT_TRUE(oldest);
    const auto labels = oldest->findChildren<QLabel*>();
    // Looks for the text inside any label of the row, so markup around it or further labels do not
    // matter.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) { return label->text().contains("Message number 0"); }));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // The row's position is taken relative to the visible area. At the top of the list it may be
    // pushed down by no more than the height of the top anchor.
    EXPECT_LE(oldest->mapTo(list->viewport(), QPoint(0, 0)).y(), nuvlo::capture::ConversationListView::kTopAnchorHeight);
    saveScreenshot(*view, "ai-session-rebuilt-top");
    // The oldest row's text is drawn: dark pixels on its light card.
    const QImage shown = oldest->grab().toImage();
    // Counts pixels darker than mid grey. A row rebuilt with its labels in place but never painted
    // would pass the checks above and fail this one. It relies on the light palette, which this
    // test leaves unchanged.
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 20);
}

}  // namespace
