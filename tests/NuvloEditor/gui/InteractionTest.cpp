/*
 * Drives rendered blocks with mouse, hover and key events and with pictures from a local server,
 * then reads the resulting state back from the widgets. Most tests build a RenderedPost from block
 * values and pick out its views with widgetsOf, which are indexed in block order. The divider and
 * the gallery are also built directly, because there the test hands in the focus flag itself.
 * Flags, factories and loaders are passed by address, so they are declared before the windows that
 * use them and outlive them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QScrollArea>
#include <QTest>
#include <QScrollBar>
#include <QToolButton>

#include "NuvloEditor/BlockRows.h"
#include "NuvloEditor/CheckboxBlockView.h"
#include "NuvloEditor/ContainerBlockViews.h"
#include "NuvloEditor/DividerBlockView.h"
#include "NuvloEditor/GalleryBlockView.h"
#include "NuvloEditor/ImageElementView.h"
#include "NuvloEditor/ImageRenditions.h"
#include "NuvloEditor/LinkOpening.h"
#include "NuvloEditor/StyledTextView.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/ImageTestServer.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "RenderingSupport.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

// The label goes into both the link's own text and its single child text element, so the two
// agree; only the target is moved.
NuvloElement linkTo(std::string label, std::string target) {
    return NuvloElement::LinkElement{.id = nextID(), .text = label, .value = std::move(target), .elements = {text(label)}};
}

// The middle of the first character of a link, found by asking the view.
std::optional<QPoint> pointOnLink(StyledTextView* view, const QString& target) {
    // Samples a grid, every third row and every second column, from the top left. The first hit is
    // therefore on the link's uppermost line, near its left edge. A target smaller than the grid's
    // steps could be missed.
    for (int y = 1; y < view->height(); y += 3) {
        for (int x = 0; x < view->width(); x += 2) {
            // The two extra pixels move the click off the link's edge: a hit at x = 40 gives a
            // click at x = 42.
            if (const auto* link = view->linkAt(QPointF(x, y)); link && link->target == target) return QPoint(x + 2, y);
        }
    }
    // Reached when no sampled point carries the target; the caller asserts on the result before it
    // clicks.
    return std::nullopt;
}

// Clicks three links of one paragraph, of which the web address alone may reach the opener.
TEST(Interaction, ClickedLinksOpenOnlyWebAddresses) {
    RenderedPost post({NuvloBlock::TextBlock{.id = "P",
                                             .elements = {linkTo("web", "https://example.com/a"), text("  "),
                                                          linkTo("script", "javascript:alert(1)"), text("  "),
                                                          linkTo("file", "file:///etc/passwd")}}},
                      400);
    std::vector<QUrl> opened;
    // Records each address instead of handing it on, so the test sees exactly what a click would
    // have opened.
    setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    auto* view = widgetsOf<StyledTextView>(post.renderer).front();
    for (const char* target : {"https://example.com/a", "javascript:alert(1)", "file:///etc/passwd"}) {
        const auto point = pointOnLink(view, target);
        ASSERT_TRUE(point) << target;
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, *point);
    }
    // Cleared while `opened` still exists, because the opener holds a reference to it.
    setLinkOpener({});
    // Three clicks were made and one address arrived, so the script and file links were dropped.
    // Asserted, since the next line indexes the vector.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/a"));
}

// Checks every status in two places: the row that the renderer builds and the view used on its
// own.
TEST(Interaction, ChecklistBoxesShowTheirStateAndCannotBeChanged) {
    // Pairs each status with the expected tick. An indeterminate item and one without a status
    // both show an empty box, just like an unchecked one.
    const std::pair<std::optional<CheckboxStatus>, bool> cases[] = {
        {CheckboxStatus::checked, true},
        {CheckboxStatus::unchecked, false},
        {CheckboxStatus::indeterminate, false},
        {std::nullopt, false},
    };
    for (const auto& [status, checked] : cases) {
        RenderedPost post({checkbox("item", status)}, 300);
        auto* row = widgetsOf<MarkerRow>(post.renderer).front();
        ASSERT_TRUE(row->checkbox());
        EXPECT_EQ(row->checkbox()->isChecked(), checked);
        // QTest takes the position relative to the widget it is given, here the window, so the
        // centre of the box is mapped to window coordinates first.
        QTest::mouseClick(post.window.get(), Qt::LeftButton, Qt::NoModifier,
                          row->checkbox()->mapTo(post.window.get(), row->checkbox()->rect().center()));
        EXPECT_EQ(row->checkbox()->isChecked(), checked);

        // The same state again without a renderer: the view is built straight from the checklist
        // block, and its text must be the item's label.
        CheckboxBlockView standalone(*checkbox("alone", status).as<NuvloBlock::ChecklistBlock>());
        EXPECT_EQ(standalone.checkbox()->isChecked(), checked);
        EXPECT_EQ(standalone.text()->plainText(), "alone");
        EXPECT_TRUE(standalone.config());
    }
}

// Follows the focus state through a click, with and without a flag owned by the caller.
TEST(Interaction, ADividerTakesFocusWhenClicked) {
    nuvlo::runtime::Published<bool> outside(false);
    int changes = 0;
    auto watch = outside.subscribe([&](const bool&) { ++changes; });
    QWidget window;
    auto* divider = new DividerBlockView({.id = "D"}, true, &outside, false, &window);
    // No layout manages the divider, so the test sets its size and takes the height from the
    // view's own answer for that width.
    divider->resize(300, divider->heightForWidth(300));
    window.show();
    EXPECT_FALSE(divider->isFocused());
    // Halfway along the 300 px divider and 2 px down, which keeps the click inside even a thin
    // line.
    QTest::mouseClick(divider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 2));
    EXPECT_TRUE(divider->isFocused());
    EXPECT_TRUE(outside.get());
    // Clicking a focused divider changes nothing.
    QTest::mouseClick(divider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 2));
    EXPECT_TRUE(divider->isFocused());

    // Without an outside flag only the highlight changes.
    auto* alone = new DividerBlockView({.id = "E"}, true, nullptr, false, &window);
    // Nothing here shows this second divider, which was added after the window was shown, so its
    // state is set by calling focus() and not by a click.
    alone->resize(300, alone->heightForWidth(300));
    alone->focus();
    EXPECT_TRUE(alone->isFocused());
}

// Follows one gallery through hover, click and keys. The order matters: the first key has to be
// sent before the click that gives the gallery its focus.
TEST(Interaction, AGalleryShowsItsButtonOnHoverAndReportsKeysWhenFocused) {
    nuvlo::runtime::Published<bool> focused(false);
    std::vector<KeyboardEvent> keys;
    QWidget window;
    auto* view = new GalleryBlockView(*gallery({localImage(40, 40, Qt::red, Qt::blue), localImage(40, 40, Qt::green, Qt::blue)})
                                           .as<NuvloBlock::GalleryBlock>(),
                                      &focused, [&](KeyboardEvent key) { keys.push_back(key); }, 4, &window);
    view->resize(300, view->heightForWidth(300));
    window.show();
    // Handles the events from showing the window first, so that they cannot mix with the hover
    // events sent by hand below.
    QApplication::processEvents();
    // Starting with a leave event gives a known state wherever the real pointer happens to be.
    // sendEvent does not take the event over, so the same object serves again further down.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->moreButton()->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(view->moreButton()->isVisible());
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->moreButton()->isVisible());

    // Keys reach the owner only while the gallery is its focused block.
    QTest::keyClick(view, Qt::Key_Up);
    // The flag is still false here, so the Up key was not reported.
    EXPECT_TRUE(keys.empty());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
    EXPECT_TRUE(focused.get());
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Left);
    // Four keys were pressed and three are reported: Escape arrives as `enter`, Up and Down as
    // their arrows, and Left is not passed on. The earlier Up is missing too, as it came before
    // the focus.
    EXPECT_EQ(keys, (std::vector<KeyboardEvent>{KeyboardEvent::enter, KeyboardEvent::arrowUp, KeyboardEvent::arrowDown}));

    // The renderer's galleries have no focus flag: a click leaves them as they are.
    RenderedPost post({gallery({localImage(40, 40, Qt::red, Qt::blue)})}, 300);
    auto* plain = widgetsOf<GalleryBlockView>(post.renderer).front();
    QTest::mouseClick(plain, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(plain->isFocusedBlock());
}

// Gives containers fewer blocks than their full form has and checks what each one falls back to.
TEST(Interaction, SmallContainersShowWhatTheyHave) {
    // The to-do block has a title and a line but no nested list of items, the first vote has a
    // title and no options, and the second vote and the quote hold nothing.
    RenderedPost post({todos({paragraph("only a title"), paragraph("and a line")}), vote({paragraph("Lunch?")}), vote({}),
                       nestable(BlockType::quote, {})},
                      320);
    const auto todoViews = widgetsOf<TodosBlockView>(post.renderer);
    ASSERT_EQ(todoViews.size(), 1u);
    EXPECT_TRUE(todoViews[0]->showsError());
    const auto texts = widgetsOf<StyledTextView>(todoViews[0]);
    // A single text view means that the error message stands in place of the title and the line,
    // not beside them.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->plainText(), "Error Todos block.");
    const auto votes = widgetsOf<VoteBlockView>(post.renderer);
    ASSERT_EQ(votes.size(), 2u);
    // The one paragraph becomes the vote's header, which leaves no options.
    EXPECT_EQ(votes[0]->header()->entries().size(), 1u);
    EXPECT_TRUE(votes[0]->options().empty());
    // A vote without blocks takes up no height at all.
    EXPECT_EQ(votes[1]->height(), 0);
    // An empty quote is its padding and box.
    const auto quote = widgetsOf<QuoteBlockView>(post.renderer).front();
    EXPECT_EQ(quote->height(), 2 * QuoteBlockView::kPadding);
    post.picture("small-containers");
}

// Renders the same blocks with a factory in the window's environment and then without one.
TEST(Interaction, EmbedsAndBookmarksGoThroughTheFactory) {
    // Counts the calls and returns the stock placeholders, so the renderer still gets real widgets
    // to lay out.
    struct Factory : WebContentViewFactory {
        int embeds = 0, bookmarks = 0;
        QWidget* makeEmbedView(const NuvloBlock::EmbedBlock& block, QWidget* parent) override {
            ++embeds;
            return makeEmbedPlaceholder(block, parent);
        }
        QWidget* makeWebBookmarkView(const NuvloBlock::WebBookmarkBlock& block, QWidget* parent) override {
            ++bookmarks;
            return makeWebBookmarkPlaceholder(block, parent);
        }
    } factory;
    // The bookmark sits inside a quote, so its count shows that the factory is also used for
    // nested blocks.
    const std::vector<NuvloBlock> blocks{
        NuvloBlock::EmbedBlock{.id = "E", .userDefinedValue = {.src = "<b>code</b>"}},
        nestable(BlockType::quote,
                 {NuvloBlock::WebBookmarkBlock{.id = "W", .userDefinedValue = {.url = nuvlo::core::URL::parse("https://a.example/")}}})};
    RenderedPost post(blocks, 300, [&](QWidget* window) { orvane::ui::setEnvironment<WebContentViewFactoryKey>(window, &factory); });
    EXPECT_EQ(factory.embeds, 1);
    EXPECT_EQ(factory.bookmarks, 1);
    RenderedPost plain(blocks, 300);
    // With no factory set, both blocks still get a placeholder. findChildren searches the whole
    // tree, so the one inside the quote is counted as well.
    EXPECT_EQ(plain.renderer->findChildren<QWidget*>("webContentPlaceholder").size(), 2);
}

// Makes a single-colour picture of a given size. The checks read the size back; the colour only
// tells the pictures apart in the screenshots.
QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Loads pictures over HTTP from a server in the test, first in a plain post and then in a scroll
// area that has to follow the post's growth.
TEST(Interaction, StoredImagesLoadTheirPreviewRendition) {
    orvane::ui::testing::ImageTestServer server;
    orvane::ui::RemoteImageLoader::Options options;
    // These two options admit the test server, which is reached over plain HTTP at a local
    // address.
    options.allowPlainHTTP = true;
    options.allowPrivateAddresses = true;
    orvane::ui::RemoteImageLoader loader(nullptr, QSslConfiguration::defaultConfiguration(), options);

    const QUrl still = server.url("shots/wide.png");
    const QUrl animated = server.url("shots/anim.gif");
    // This view is never shown; it is asked for the preview address, so the test need not spell
    // out how that address is formed.
    const ImageElementView probe(storedImage(still.toString().toStdString()), ContentMode::fit);
    ASSERT_TRUE(probe.previewURL());
    // The server answers by path and query, as the image host does.
    server.add(probe.previewURL()->toString(QUrl::FullyEncoded).section('/', 3), pngOf({500, 250}, QColor(30, 140, 90)));
    // Served under its own path, not under a preview's. The body is PNG data, so the GIF badge
    // checked below cannot come from the bytes.
    server.add("shots/anim.gif", pngOf({100, 100}, QColor(200, 60, 60)));

    RenderedPost post({gallery({storedImage(still.toString().toStdString())}),
                       gallery({storedImage(animated.toString().toStdString(), 100, 100),
                                storedImage(server.url("missing.png").toString().toStdString())}),
                       gallery({storedImage("")})},
                      400, [&](QWidget* window) { orvane::ui::setEnvironment<orvane::ui::RemoteImageLoaderKey>(window, &loader); });
    const auto images = widgetsOf<ImageElementView>(post.renderer);
    ASSERT_EQ(images.size(), 4u);
    // Waits for the first two pictures only, because the third is not on the server and would
    // never arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return images[0]->image() && images[1]->image(); }, 10000));
    post.relayout(400);
    // The server's preview is 500 x 250, so at a column width of 400 the view is 400 * 250 / 500 =
    // 200 px high.
    EXPECT_EQ(images[0]->image()->size(), QSize(500, 250));
    // A single image of unknown size takes the loaded picture's aspect ratio.
    EXPECT_EQ(images[0]->height(), 200);
    EXPECT_TRUE(images[1]->showsGIFBadge());
    EXPECT_EQ(images[1]->viewerURL(), animated);
    EXPECT_FALSE(images[2]->image());  // a failed load keeps the placeholder
    EXPECT_TRUE(images[3]->showsFailure());
    post.picture("stored-images");

    // In a scroll area, the post grows when a picture of unknown size arrives.
    const ImageRenditions square(server.url("shots/square.png"));
    server.add(square.previewURL.toString(QUrl::FullyEncoded).section('/', 3), pngOf({300, 300}, QColor(40, 90, 200)));
    QScrollArea area;
    orvane::ui::setEnvironment<orvane::ui::RemoteImageLoaderKey>(&area, &loader);
    // Lets the area set the renderer's width to that of its viewport, so the post's height follows
    // from the width.
    area.setWidgetResizable(true);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Adds the scroll bar and both frame edges to 400, which leaves a viewport of exactly 400 px.
    // The bar is always on, so the width stays the same when the post grows past 120 px.
    area.resize(400 + area.verticalScrollBar()->sizeHint().width() + 2 * area.frameWidth(), 120);
    auto* renderer = new BlocksRenderer({gallery({storedImage(server.url("shots/square.png").toString().toStdString())})}, 16);
    // The area takes ownership of the renderer, which was created without a parent.
    area.setWidget(renderer);
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(renderer->height(), GalleryBlockView::kPlaceholderHeight);
    const auto squares = widgetsOf<ImageElementView>(renderer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return squares.front()->image().has_value(); }, 10000));
    // A 300 x 300 picture at width 400 makes the post 400 px high. The new height comes with a
    // later layout pass, so it is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer->height() == 400; }, 2000))
        << renderer->height() << " " << renderer->heightForWidth(renderer->width());
}

}  // namespace
