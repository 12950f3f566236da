// What the conversation shows: the placeholder of an uploading capture, the shape and framing of
// each message and card, and the image views of captures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/AISession/ActionCardView.h"
#include "Nuvlo_Capture/Windows/UserAvatarView.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "Nuvlo_Capture/AISession/ConversationRows.h"
#include "Nuvlo_Capture/AISession/ImageElementView.h"
#include "Nuvlo_Capture/AISession/ImageGridView.h"
#include "Nuvlo_Capture/AISession/MessageRowView.h"
#include "Nuvlo_Capture/AISession/ThumbnailBudget.h"
#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "NuvloRuntime/ManualClock.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Layout/LayoutValues.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::ActionCardView;
using nuvlo::capture::AISessionServices;
using nuvlo::capture::ConversationRows;
using nuvlo::capture::ImageElementView;
using nuvlo::capture::ImageGridView;
using nuvlo::capture::MessageRowView;
using nuvlo::capture::PostItem;
using Message = nuvlo::core::AIAgentConversationSession::Message;
using Element = nuvlo::core::CardElement;
using Loadable = orvane::essentials::Loadable<std::vector<Message>>;

Message message(std::string id, Message::AuthorType author = Message::AuthorType::assistant) {
    Message value;
    value.messageID = id;
    value.replyToMessageID = "reply-to-" + id;
    value.authorType = author;
    return value;
}

PostItem item(int createdAt, PostItem::Status::Kind kind) {
    PostItem value;
    value.id = QUuid::createUuid();
    value.createdAt = nuvlo::runtime::Date::fromSecondsSince1970(createdAt);
    value.status.kind = kind;
    return value;
}

std::map<QUuid, PostItem> items(std::vector<PostItem> list) {
    std::map<QUuid, PostItem> result;
    for (auto& value : list) result.emplace(value.id, value);
    return result;
}

std::vector<std::string> ids(const std::vector<Message>& messages) {
    std::vector<std::string> result;
    for (const auto& m : messages) result.push_back(m.authorType == Message::AuthorType::system ? "placeholder" : m.messageID);
    return result;
}

TEST(ConversationRows, TheNewestCaptureAloneDecidesThePlaceholder) {
    using Kind = PostItem::Status::Kind;
    const std::vector<Message> held{message("m1"), message("m2"), message("m3")};
    struct Case {
        const char* name;
        Loadable messages;
        std::map<QUuid, PostItem> postItems;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"nothing", Loadable::notRequested(), {}, {}},
        {"loaded, no captures", Loadable::loaded(held), {}, {"m1", "m2", "m3"}},
        {"newest uploading", Loadable::loaded(held), items({item(1, Kind::finished), item(2, Kind::uploading)}),
         {"m1", "m2", "m3", "placeholder"}},
        {"newest posting, older uploading", Loadable::loaded(held),
         items({item(5, Kind::uploading), item(9, Kind::posting)}), {"m1", "m2", "m3", "placeholder"}},
        {"newest waiting: its own row says so", Loadable::loaded(held), items({item(3, Kind::waiting)}), {"m1", "m2", "m3"}},
        {"newest draft", Loadable::loaded(held), items({item(3, Kind::draft)}), {"m1", "m2", "m3"}},
        {"newest failed", Loadable::loaded(held), items({item(3, Kind::failed)}), {"m1", "m2", "m3"}},
        {"loading keeps the last messages", Loadable::isLoading(held), items({item(1, Kind::uploading)}),
         {"m1", "m2", "m3", "placeholder"}},
        {"failed keeps the last messages", Loadable::failed(held, orvane::essentials::LoadableError::notFound()), {}, {"m1", "m2", "m3"}},
        {"uploading with nothing requested", Loadable::notRequested(), items({item(1, Kind::uploading)}),
         {"placeholder"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(ConversationRows::displayedMessages(c.messages, c.postItems)), c.shown) << c.name;
    }
}

TEST(ConversationRows, ThePlaceholderIsALoadingIconBesideTheUploadText) {
    const Message first = ConversationRows::uploadingPlaceholder();
    const Message second = ConversationRows::uploadingPlaceholder();
    EXPECT_EQ(first.authorType, Message::AuthorType::system);
    EXPECT_EQ(first.status, Message::Status::done);
    EXPECT_EQ(first.source, std::optional<std::string>(""));
    EXPECT_TRUE(!first.medias || first.medias->empty());
    ASSERT_EQ(first.actionCards.size(), 1u);
    ASSERT_EQ(first.actionCards[0].elements.size(), 1u);
    const auto& group = std::get<Element::GroupElement>(first.actionCards[0].elements[0].value);
    EXPECT_EQ(group.type, Element::ElementType::elements);
    ASSERT_EQ(group.children.size(), 2u);
    const auto& icon = std::get<Element::IconElement>(group.children[0].value);
    EXPECT_EQ(icon.args->icon, std::optional<std::string>("loading"));
    EXPECT_FALSE(icon.args->color);
    EXPECT_EQ(std::get<Element::TextElement>(group.children[1].value).args->text, "Uploading image...");
    // Sent and not answered: the same row says what it waits for.
    const Message answer = ConversationRows::uploadingPlaceholder(ConversationRows::kAnswerText);
    const auto& answerGroup = std::get<Element::GroupElement>(answer.actionCards[0].elements[0].value);
    EXPECT_EQ(std::get<Element::TextElement>(answerGroup.children[1].value).args->text, "Sent. Waiting for the AI agent to answer...");
    // Fresh identifiers every time: each update shows a new placeholder row.
    EXPECT_NE(first.messageID, second.messageID);
    EXPECT_NE(first.actionCards[0].id, second.actionCards[0].id);
    EXPECT_NE(group.id, std::get<Element::GroupElement>(second.actionCards[0].elements[0].value).id);
}

TEST(ActionCardView, FramingDependsOnTheAuthorAndOnWhetherOnlyImagesAreHeld) {
    using Framing = ActionCardView::Framing;
    using Author = Message::AuthorType;
    const Element image{Element::ImageElement{Element::AirImageElement::withURLString("https://cdn.example/a.png")}};
    const Element words{Element::TextElement::withText("t", "hi")};
    struct Case {
        Author author;
        std::vector<Element> elements;
        Framing framing;
    };
    const Case cases[] = {
        {Author::assistant, {words, image, image, image}, Framing::padded},
        {Author::assistant, {image, image, words}, Framing::padded},
        {Author::assistant, {image, image}, Framing::clipped},
        {Author::assistant, {}, Framing::clipped},
        {Author::user, {words}, Framing::padded},
        {Author::user, {image}, Framing::clipped},
        {Author::system, {words}, Framing::system},
        {Author::system, {image}, Framing::system},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionCardView::framingOf(c.author, c.elements), c.framing) << int(c.author) << c.elements.size();
    }
}

TEST(ActionCardView, WithoutCardOrAuthorItIsASkeletonAndAvatarsNeedTheirSources) {
    nuvlo::core::ActionCard card;
    card.id = "c";
    EXPECT_TRUE(ActionCardView(card, std::nullopt, nullptr).isSkeleton());
    EXPECT_TRUE(ActionCardView(std::nullopt, std::nullopt, nullptr).isSkeleton());
    EXPECT_TRUE(ActionCardView(std::nullopt, Message::AuthorType::user, nullptr).isSkeleton());

    // No workspace chosen and no agents loaded: no avatar for anybody.
    AISessionServices services;
    for (const auto author : {Message::AuthorType::user, Message::AuthorType::assistant, Message::AuthorType::system}) {
        ActionCardView view(card, author, &services);
        EXPECT_FALSE(view.isSkeleton());
        EXPECT_EQ(view.avatar(), nullptr) << int(author);
    }

    // Two cards that differ only in their presentation arguments look alike.
    nuvlo::core::ActionCard styled = card;
    styled.args.style = nuvlo::core::ActionCard::CSSStyle{.background = "#f00"};
    styled.args.fulfill = true;
    card.elements = styled.elements = {Element{Element::TextElement::withText("t", "same")}};
    ActionCardView plain(card, Message::AuthorType::assistant, &services);
    ActionCardView fancy(styled, Message::AuthorType::assistant, &services);
    plain.resize(400, 200);
    fancy.resize(400, 200);
    EXPECT_EQ(plain.grab().toImage(), fancy.grab().toImage());
}

class FixedDestination : public nuvlo::capture::CaptureDestination {
public:
    std::optional<nuvlo::core::WorkspaceData> workspace;
    std::optional<nuvlo::core::WorkspaceData> currentWorkspace() const override { return workspace; }
    std::optional<nuvlo::core::GroupData> currentGroup() const override { return std::nullopt; }
};

TEST(MessageRowView, ShapeErrorLineAndRetryTarget) {
    using Shape = MessageRowView::Shape;
    auto capture = message("capture-1", Message::AuthorType::user);
    capture.medias = std::vector<Message::Media>{Message::Media::url("https://cdn.example/a.png")};
    auto emptyMedias = message("reply-1");
    emptyMedias.medias = std::vector<Message::Media>{};
    emptyMedias.actionCards.push_back(nuvlo::core::ActionCard{});
    struct Case {
        std::optional<Message> message;
        Shape shape;
        std::string retryID;
    };
    const Case cases[] = {
        {std::nullopt, Shape::skeleton, ""},
        {capture, Shape::capture, "capture-1"},          // the capture item's own ID
        {emptyMedias, Shape::cards, "reply-to-reply-1"},  // an empty list is no capture
        {message("reply-2"), Shape::cards, "reply-to-reply-2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageRowView::shapeOf(c.message), c.shape);
        if (c.message) {
            EXPECT_EQ(MessageRowView::retryItemID(*c.message), c.retryID);
        }
        for (const auto status : {Message::Status::generating, Message::Status::done, Message::Status::error}) {
            std::optional<Message> shown = c.message;
            if (shown) shown->status = status;
            MessageRowView row(shown, nullptr);
            EXPECT_EQ(row.shape(), c.shape);
            const bool failed = shown && status == Message::Status::error;
            EXPECT_EQ(row.errorLine() != nullptr, failed);
            if (failed) {
                auto* layout = row.layout();
                EXPECT_EQ(layout->itemAt(layout->count() - 1)->widget(), row.errorLine());  // under the images or cards
                // Without a queue that keeps the capture there is nothing to retry.
                EXPECT_FALSE(row.errorLine()->findChild<QWidget*>("retryButton"));
            }
        }
    }
    // A failed reply without cards shows only the error line.
    auto bare = message("reply-3");
    bare.status = Message::Status::error;
    MessageRowView row(bare, nullptr);
    EXPECT_EQ(row.layout()->count(), 1);

    // A user's capture without a chosen workspace starts at the leading edge, without an avatar.
    FixedDestination destination;
    AISessionServices services;
    services.appStore = &destination;
    MessageRowView withoutAvatar(capture, &services);
    EXPECT_TRUE(withoutAvatar.findChildren<ActionCardView*>().empty());
    EXPECT_EQ(ActionCardView::authorAvatar(Message::AuthorType::user, &services, nullptr), nullptr);
    destination.workspace = nuvlo::core::WorkspaceData{};
    destination.workspace->userMemberInfo.name = "Alice";
    std::unique_ptr<QWidget> avatar(ActionCardView::authorAvatar(Message::AuthorType::user, &services, nullptr));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->sizeHint(), QSize(32, 32));

    // The row draws the user as the user avatar view does everywhere: an emoji name shows its
    // whole first character on the avatar colour, not half a surrogate pair on grey.
    destination.workspace->userMemberInfo.name = "\xF0\x9F\xA6\x8A Fox";
    std::unique_ptr<QWidget> emojiAvatar(ActionCardView::authorAvatar(Message::AuthorType::user, &services, nullptr));
    std::unique_ptr<QWidget> expected(nuvlo::capture::makeUserAvatarView("\xF0\x9F\xA6\x8A Fox", "", 32));
    ASSERT_TRUE(emojiAvatar);
    emojiAvatar->resize(32, 32);
    expected->resize(32, 32);
    EXPECT_EQ(emojiAvatar->grab().toImage(), expected->grab().toImage());
}

TEST(ImageElementView, FramesFollowTheContainerWidthAndTheFillFlag) {
    QWidget container;
    orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(&container, 600.0);
    struct Case {
        std::string url;
        bool fill;
        QSize frame;
    };
    const Case cases[] = {
        {"https://cdn.example/a.png?width=800&height=400", false, QSize(390, 195)},
        {"https://cdn.example/a.png?width=400&height=800", false, QSize(195, 390)},
        {"https://cdn.example/a.png", false, QSize(390, 390)},
        {"https://cdn.example/a.png?width=0&height=0", false, QSize(390, 390)},
        {"https://cdn.example/a.png?width=800&height=400", true, QSize(600, 600)},
        {"", false, QSize(390, 390)},  // no URL: the shimmering square
    };
    for (const auto& c : cases) {
        auto* view = new ImageElementView(Element::ImageElement{Element::AirImageElement::withURLString(c.url)}, c.fill,
                                          nullptr, &container);
        EXPECT_EQ(view->sizeHint(), c.frame) << c.url << c.fill;
        EXPECT_EQ(view->shows(), ImageElementView::Shows::shimmer);
    }
    // Outside every published width a fitted image has no room at all.
    ImageElementView orphan(Element::ImageElement{Element::AirImageElement::withURLString("https://cdn.example/a.png")},
                            false, nullptr);
    EXPECT_EQ(orphan.sizeHint(), QSize(0, 0));
}

TEST(ImageElementView, AJustSentCaptureShowsItsUploadedCopyAndLocalImagesIgnoreClicks) {
    nuvlo::capture::UploadedImageCache cache;
    QImage copy(40, 20, QImage::Format_RGB32);
    copy.fill(Qt::red);
    cache.insert("https://cdn.example/u/cap.png", copy);
    AISessionServices services;
    services.imageCache = &cache;

    QWidget container;
    orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(&container, 300.0);
    auto* uploaded = new ImageElementView(
        Element::ImageElement{Element::AirImageElement::withURLString("https://cdn.example/u/cap.png?width=40&height=20")},
        false, &services, &container);
    auto* other = new ImageElementView(
        Element::ImageElement{Element::AirImageElement::withURLString("https://cdn.example/u/other.png")}, false,
        &services, &container);
    container.show();
    EXPECT_EQ(uploaded->shows(), ImageElementView::Shows::uploadCopy);
    EXPECT_EQ(other->shows(), ImageElementView::Shows::shimmer);

    auto pixels = std::make_shared<nuvlo::core::RGBAImage>();
    pixels->width = 2;
    pixels->height = 1;
    pixels->bytes = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* local = new ImageElementView(Element::ImageElement{Element::LocalImageElement{pixels}}, false, &services,
                                       &container);
    EXPECT_TRUE(local->isLocal());
    EXPECT_EQ(local->imageSize(), QSizeF(2, 1));
    EXPECT_EQ(local->shows(), ImageElementView::Shows::image);
    local->openViewer();
    QApplication::processEvents();
    EXPECT_FALSE(local->showViewer.get());
}

// The budget drops the copies of the views drawn longest ago, never the one just drawn, and
// forgets a view that is gone.
TEST(ThumbnailBudget, DropsTheLeastRecentlyDrawnAndNeverTheNewest) {
    nuvlo::capture::ThumbnailBudget budget(100);
    std::vector<int> dropped;
    int holders[4];
    const auto draw = [&](int index, std::size_t bytes) { budget.drawn(&holders[index], bytes, [&, index] { dropped.push_back(index); }); };
    draw(0, 40);
    draw(1, 40);
    draw(0, 40);  // drawn again: now the newest
    draw(2, 40);  // 120 bytes: the oldest (1) goes
    EXPECT_EQ(dropped, (std::vector<int>{1}));
    EXPECT_EQ(budget.bytes(), 80u);
    draw(3, 500);  // larger than the budget alone: every other goes, it stays
    EXPECT_EQ(dropped, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(budget.bytes(), 500u);
    budget.forget(&holders[3]);
    EXPECT_EQ(budget.bytes(), 0u);
    EXPECT_EQ(budget.holders(), 0u);
}

// After a minute without drawing, the holders not on screen drop their copies and those on screen
// keep theirs; a drawing during the minute puts the rest off by a minute from then.
TEST(ThumbnailBudget, AfterAMinuteWithoutDrawingOnlyWhatIsOnScreenKeepsItsCopies) {
    using namespace std::chrono_literals;
    nuvlo::runtime::ManualClock clock;
    nuvlo::capture::ThumbnailBudget budget(1000, &clock, 1min);
    std::vector<int> dropped;
    int holders[3];
    bool onScreen[3] = {true, false, false};
    const auto draw = [&](int index) {
        budget.drawn(&holders[index], 10, [&, index] { dropped.push_back(index); }, [&, index] { return onScreen[index]; });
    };
    draw(0);
    draw(1);
    budget.drawn(&holders[2], 10, [&] { dropped.push_back(2); });  // no way to tell: counts as not shown
    clock.advance(40s);
    draw(0);  // still drawn: the rest starts again
    clock.advance(40s);
    EXPECT_TRUE(dropped.empty());
    onScreen[0] = false;  // scrolled out meanwhile
    onScreen[1] = true;   // scrolled in, not drawn since
    clock.advance(21s);
    EXPECT_EQ(dropped, (std::vector<int>{0, 2}));
    EXPECT_EQ(budget.bytes(), 10u);
    EXPECT_EQ(budget.holders(), 1u);
    clock.advance(10min);  // the rest has been had: nothing is dropped twice
    EXPECT_EQ(dropped, (std::vector<int>{0, 2}));
}

// A conversation of many captures holds the copies of only as many images as the budget takes;
// an image whose copy was dropped makes it again when it is drawn.
TEST(ImageElementView, ImagesDrawnLongAgoLetGoOfTheirCopiesAndMakeThemAgainWhenDrawn) {
    const QSize picture(1200, 600);
    auto pixels = std::make_shared<nuvlo::core::RGBAImage>();
    pixels->width = picture.width();
    pixels->height = picture.height();
    pixels->bytes.assign(std::size_t(picture.width()) * picture.height() * 4, 200);
    QWidget container;
    orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(&container, 300.0);
    const auto drawWithCopy = [](ImageElementView* view) {
        view->grab();
        if (!nuvlo::testing::waitUntil([&] { return view->hasLocalThumbnail(); })) return false;
        view->grab();
        return true;
    };
    // One image's copy, drawn alone, sizes a budget with room for three and a half.
    std::size_t oneCopy = 0;
    {
        nuvlo::capture::ThumbnailBudget roomy;
        AISessionServices probeServices;
        probeServices.thumbnails = &roomy;
        ImageElementView probe(Element::ImageElement{Element::LocalImageElement{pixels}}, false, &probeServices, &container);
        ASSERT_TRUE(drawWithCopy(&probe));
        oneCopy = probe.heldBytes();
        ASSERT_GT(oneCopy, 0u);
    }
    nuvlo::capture::ThumbnailBudget budget(oneCopy * 7 / 2);
    AISessionServices services;
    services.thumbnails = &budget;
    std::vector<ImageElementView*> views;
    // The views go before the services and the budget they reach as they go (the container
    // would delete them only after those).
    const auto deleteViews = qScopeGuard([&] { qDeleteAll(views); });
    for (int i = 0; i < 8; ++i) {
        views.push_back(new ImageElementView(Element::ImageElement{Element::LocalImageElement{pixels}}, false, &services, &container));
    }
    // Not shown: each view is drawn only when the test draws it, as rows scrolled out of the
    // window are not drawn.
    for (ImageElementView* view : views) ASSERT_TRUE(drawWithCopy(view));
    EXPECT_LE(budget.bytes(), budget.capacity());
    EXPECT_GT(budget.bytes(), 0u);
    const auto holding = std::count_if(views.begin(), views.end(), [](ImageElementView* view) { return view->heldBytes() > 0; });
    EXPECT_EQ(holding, 3) << "the three drawn last keep their copies";
    EXPECT_FALSE(views.front()->hasLocalThumbnail());
    EXPECT_TRUE(views.back()->hasLocalThumbnail());

    // Drawn again, the first makes its copy again (and the budget lets another go).
    ASSERT_TRUE(drawWithCopy(views.front()));
    EXPECT_TRUE(views.front()->hasLocalThumbnail());
    EXPECT_LE(budget.bytes(), budget.capacity());

    // At rest, views in no open window let go of their copies; one in a shown window keeps its.
    QWidget window;
    orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(&window, 300.0);
    auto* shown = new ImageElementView(Element::ImageElement{Element::LocalImageElement{pixels}}, false, &services, &window);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(drawWithCopy(shown));
    budget.dropOffScreen();
    EXPECT_TRUE(shown->hasLocalThumbnail());
    EXPECT_EQ(budget.bytes(), shown->heldBytes());
    EXPECT_EQ(std::count_if(views.begin(), views.end(), [](ImageElementView* view) { return view->heldBytes() > 0; }), 0);
}

TEST(ImageGridView, CellsAreSquaresAndEmptyCellsHoldNothing) {
    std::vector<Message::Media> medias;
    for (int i = 0; i < 7; ++i) medias.push_back(Message::Media::url("https://cdn.example/" + std::to_string(i) + ".png"));
    ImageGridView grid(medias, nullptr);
    EXPECT_EQ(grid.heightForWidth(306), 306);  // seven images: as high as wide
    ASSERT_EQ(grid.cells().size(), 3u);
    EXPECT_EQ(grid.cells()[2][1], nullptr);
    EXPECT_EQ(grid.cells()[2][2], nullptr);
    grid.resize(306, 306);
    grid.show();
    const QWidget* first = grid.cells()[0][0];
    EXPECT_EQ(first->width(), 98);
    EXPECT_EQ(first->height(), 98);
    EXPECT_EQ(orvane::ui::containerWidth(first), 98);

    // A capture of one image given by an empty URL shows nothing.
    auto single = message("cap", Message::AuthorType::user);
    single.medias = std::vector<Message::Media>{Message::Media::url("")};
    MessageRowView row(single, nullptr);
    EXPECT_TRUE(row.findChildren<ImageElementView*>().empty());
}

}  // namespace
