/*
 * Builds small widget trees, shows them, lets the event loop run and compares the resulting sizes,
 * positions and reported values with exact numbers. One helper makes content of a fixed size and
 * the other puts a widget in a shown column, so a wrapper that hugs, stretches or centres its
 * content can be told apart by plain arithmetic. Readers and proxies are followed through lists
 * filled by their callbacks, which catches repeated reports as well as wrong ones. The later tests
 * cover values inherited down the widget tree, small view helpers, image decoding and the title
 * column.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "KitTestSupport.h"
#include "OrvaneUI/Layout/Center.h"
#include "OrvaneUI/Style/KitSupport.h"
#include "OrvaneUI/Layout/LayoutValues.h"
#include "OrvaneUI/Layout/SizeReaders.h"
#include "OrvaneUI/Layout/ViewHelpers.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// A widget that prefers `size` and may not grow.
QWidget* box(QSize size) {
    // The widget is returned without a parent, so the caller has to hand it to something that
    // takes it over. A bare QWidget has no useful size hint, and it is the fixed size that gives a
    // layout the 40 by 24 the tests count on.
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return widget;
}

// `child` laid out in a column of a `size` host.
std::unique_ptr<QWidget> hostOf(QWidget* child, QSize size) {
    // The layout reparents the child to the host, so the returned pointer keeps both alive and a
    // raw pointer to the child is good for as long as the host is.
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0);
    // The trailing stretch takes the height left over by a child that does not expand, so the
    // child keeps its preferred height while it is offered the full width.
    layout->addStretch(0);
    host->resize(size);
    host->show();
    // Layout requests are posted events. Without draining the queue a caller could read geometry
    // from before they were handled.
    QApplication::processEvents();
    return host;
}

// The content is 40 by 24 in a 300 by 200 host, so centring gives x = (300 - 40) / 2 = 130 and y =
// (200 - 24) / 2 = 88. An axis that is not centred shrinks to the content and its offset is 0.
TEST(Center, CentresAlongTheChosenAxesAndHugsTheOthers) {
    struct Case {
        const char* name;
        Qt::Orientations axes;
        QSize centerSize;
        QRect content;
    };
    // A row holds the expected size of the Center itself, then the content's rectangle within it.
    const Case cases[] = {
        {"horizontal: full width, the content's height", Qt::Horizontal, {300, 24}, {130, 0, 40, 24}},
        {"vertical: full height, the content's width", Qt::Vertical, {40, 200}, {0, 88, 40, 24}},
        {"both: the middle of everything", Qt::Horizontal | Qt::Vertical, {300, 200}, {130, 88, 40, 24}},
        {"the empty set lays out like both", Qt::Orientations(), {300, 200}, {130, 88, 40, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* content = box({40, 24});
        auto* center = new Center(c.axes, content);
        // A host whose layout runs across the centred axis, with room to spare on both.
        QWidget host;
        // The host's direction crosses the centred axis: a row for vertical centring, a column
        // otherwise. The Center can then fill the centred axis while the other shows whether it
        // hugs. The casts give both branches one pointer type.
        QBoxLayout* layout = c.axes == Qt::Vertical ? static_cast<QBoxLayout*>(new QHBoxLayout(&host))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(&host));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(center);
        // The stretch takes the spare room along the hugged axis. With both axes, or the empty
        // set, there is no hugged axis and the Center has to fill the host, so none is added.
        if (c.axes == Qt::Horizontal || c.axes == Qt::Vertical) layout->addStretch();
        host.resize(300, 200);
        host.show();
        QApplication::processEvents();
        EXPECT_EQ(center->size(), c.centerSize);
        EXPECT_EQ(content->geometry(), c.content);
    }
}

TEST(SizeReaders, SingleAxisReaderReportsTenThenTheOfferedLength) {
    std::vector<qreal> widths;
    // The callback writes to a local by reference. The list is declared before the host that ends
    // up owning the reader, so it is destroyed after it.
    auto* reader = new SingleAxisGeometryReader(Qt::Horizontal, Qt::AlignCenter, box({40, 24}),
                                                [&](qreal w) { widths.push_back(w); });
    // The 10 is already there when the constructor returns, before the reader has a host or an
    // event has run.
    EXPECT_EQ(widths, std::vector<qreal>{10});
    auto host = hostOf(reader, {300, 100});
    EXPECT_EQ(widths.back(), 300);
    EXPECT_EQ(reader->height(), 24);  // across the axis it keeps the content's height
    EXPECT_EQ(reader->content()->geometry(), QRect(130, 0, 40, 24));
    host->resize(320, 100);
    QApplication::processEvents();
    // Comparing the whole list shows that the resize gave one further report and that no length in
    // between was passed on.
    EXPECT_EQ(widths, (std::vector<qreal>{10, 300, 320}));

    std::vector<qreal> heights;
    auto* vertical =
        new SingleAxisGeometryReader(Qt::Vertical, Qt::AlignCenter, box({40, 24}), [&](qreal h) { heights.push_back(h); });
    // A row is needed here, because a column with a stretch would not offer the reader its full
    // height. The stretch takes the other 260 of the 300 points of width.
    auto column = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(column.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vertical);
    layout->addStretch();
    column->resize(300, 180);
    column->show();
    QApplication::processEvents();
    EXPECT_EQ(heights, (std::vector<qreal>{10, 180}));
    EXPECT_EQ(vertical->width(), 40);  // only the height is stretched
}

TEST(SizeReaders, ViewSizeReaderAndSquareContainer) {
    std::vector<QSize> sizes;
    auto* reader = new ViewSizeReader(box({40, 24}), [&](QSize s) { sizes.push_back(s); });
    // Nothing has been laid out yet, so the measured size is still zero.
    EXPECT_EQ(reader->measuredSize(), QSize(0, 0));
    auto host = hostOf(reader, {300, 100});
    // Calling back() on an empty vector is undefined, so the test stops here if no size was
    // reported.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), QSize(40, 24));  // the content's own size, not the space offered

    auto* square = new SquareContainer(box({40, 24}));
    auto squareHost = hostOf(square, {300, 100});
    // The side is the longer edge, 40, and the 24 high content is centred in it: (40 - 24) / 2 =
    // 8.
    EXPECT_EQ(square->size(), QSize(40, 40));
    EXPECT_EQ(square->content()->geometry(), QRect(0, 8, 40, 24));
}

TEST(LayoutValues, WidthProxyPublishesTheOfferedWidthInside) {
    auto* content = new QWidget;
    auto* inner = new QLabel("inside", content);
    std::vector<qreal> seen;
    // The listener sits on a label inside the content and is added before the proxy exists, so it
    // also shows that wrapping an existing tree reaches its descendants.
    onEnvironmentChange(inner, [&] { seen.push_back(containerWidth(inner)); });
    EXPECT_EQ(containerWidth(inner), 0);  // outside every proxy
    QWidget* proxy = widthProxy(content);
    EXPECT_EQ(containerWidth(inner), 10);
    auto host = hostOf(proxy, {500, 100});
    EXPECT_EQ(containerWidth(inner), 500);
    host->resize(320, 100);
    QApplication::processEvents();
    // The starting 0 is missing because changes are reported, not the value at the time of
    // subscribing.
    EXPECT_EQ(seen, (std::vector<qreal>{10, 500, 320}));

    // Nested: the inner proxy's content reads the width offered to the inner proxy.
    auto* nestedContent = new QWidget;
    // The outer content is offered 400 and its row spends 100 on spacing, which leaves 300 for the
    // inner proxy. Reading 400 inside would mean that the outer value had leaked past the nearer
    // one.
    auto* outerContent = new QWidget;
    auto* outerLayout = new QHBoxLayout(outerContent);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->addSpacing(100);
    outerLayout->addWidget(widthProxy(nestedContent));
    auto nestedHost = hostOf(widthProxy(outerContent), {400, 100});
    EXPECT_EQ(containerWidth(outerContent), 400);
    EXPECT_EQ(containerWidth(nestedContent), 300);
    // This test sets neither key, so the reads fall back to the keys' defaults, even through two
    // proxies.
    EXPECT_EQ(environment<HeroConfigKey>(nestedContent), HeroConfiguration::standard());
    EXPECT_EQ(environment<ModalTransitionKey>(nestedContent), 0);
}

// A read starts at the widget and goes up through its parents. With 2.5 on the top and 7 in the
// middle the leaf sees 7, and clearing the middle uncovers 2.5 again.
TEST(Environment, NearestSetterWinsAndClearingRestoresTheAncestorsValue) {
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* leaf = new QWidget(middle);
    setEnvironment<ModalTransitionKey>(&top, 2.5);
    EXPECT_EQ(environment<ModalTransitionKey>(leaf), 2.5);
    setEnvironment<ModalTransitionKey>(middle, 7);
    EXPECT_EQ(environment<ModalTransitionKey>(leaf), 7);
    EXPECT_EQ(environment<ModalTransitionKey>(&top), 2.5);
    clearEnvironment<ModalTransitionKey>(middle);
    EXPECT_EQ(environment<ModalTransitionKey>(leaf), 2.5);

    // A refreshable list hands its action down; removing it hides it from everything inside.
    int refreshes = 0;
    // A QCoro task starts running when it is called, so the counter is already 1 after the call
    // below, with nothing awaited.
    setEnvironment<RefreshActionKey>(&top, [&]() -> QCoro::Task<void> {
        ++refreshes;
        co_return;
    });
    ASSERT_TRUE(environment<RefreshActionKey>(leaf));
    environment<RefreshActionKey>(leaf)();
    EXPECT_EQ(refreshes, 1);
    // Removing has to shadow the ancestor's action with an empty one. Merely clearing the middle's
    // entry would let the leaf find the top's action again.
    removeRefreshAction(middle);
    EXPECT_FALSE(environment<RefreshActionKey>(leaf));
    EXPECT_TRUE(environment<RefreshActionKey>(&top));
}

TEST(ViewHelpers, ConditionalsVisibilityAndAppearAndChange) {
    QWidget plain;
    QWidget* wrapped = nullptr;
    // The wrapper becomes a child of the stack widget, which deletes it. Assigning to the outer
    // variable also reveals whether the function ran at all.
    const auto wrap = [&](QWidget* w) { return wrapped = new QWidget(w); };
    EXPECT_EQ(applyIf(&plain, false, wrap), &plain);
    EXPECT_EQ(wrapped, nullptr);
    EXPECT_EQ(applyIf(&plain, true, wrap), wrapped);
    // The fourth argument is the branch for a false condition. Its null result comes back as it
    // is, so it cannot be mistaken for the unchanged view.
    EXPECT_EQ(applyIf(&plain, false, wrap, [](QWidget*) { return static_cast<QWidget*>(nullptr); }), nullptr);

    // Hidden in place: no space, and the state is kept.
    auto* field = new QLineEdit("draft");
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(field);
    layout->addWidget(box({40, 24}));
    auto host = hostOf(column, {200, 200});
    const int shownHeight = column->sizeHint().height();
    visible(field, false);
    QApplication::processEvents();
    EXPECT_LT(column->sizeHint().height(), shownHeight);
    visible(field, true);
    EXPECT_EQ(field->text(), "draft");

    std::vector<int> values;
    QWidget watched;
    // The first value, 3, is reported when the widget appears. Changing to 5 reports once and
    // setting 5 again is dropped as equal, but a new appearance reports the current 5 even though
    // it has not changed.
    auto* follower = new AppearAndChange<int>(&watched, 3, [&](const int& v) { values.push_back(v); });
    watched.show();
    follower->setValue(5);
    follower->setValue(5);
    EXPECT_EQ(values, (std::vector<int>{3, 5}));
    watched.hide();
    watched.show();
    EXPECT_EQ(values, (std::vector<int>{3, 5, 5}));  // once per appearance
}

TEST(ViewHelpers, TextFieldCommitsOnFalseOnReturnAndOnHiding) {
    QWidget host;
    auto* field = new QLineEdit(&host);
    int commits = 0;
    auto* commit = new TextFieldCommit(field, [&] { ++commits; });
    // Showing the host first makes the later hide a real change from visible to hidden.
    host.show();
    // Watching starts silently; the commit comes on the step from true to false.
    commit->setWatched(true);
    EXPECT_EQ(commits, 0);
    commit->setWatched(false);
    EXPECT_EQ(commits, 1);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commits, 2);
    field->hide();
    EXPECT_EQ(commits, 3);
}

TEST(ViewHelpers, ImagesFromBytesAndStrictBase64) {
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QByteArray png;
    // The buffer writes into the byte array through a pointer, so the array has to outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    const QByteArray base64 = png.toBase64();

    const auto decoded = imageFromBase64(base64);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), QSize(3, 2));
    QByteArray broken = base64;
    // Qt's default base64 decoding skips characters outside the alphabet and would still recover
    // the picture. The failure therefore proves that the strict check is in force.
    broken.insert(8, '\n');
    EXPECT_FALSE(imageFromBase64(broken).has_value());
    EXPECT_FALSE(imageFromBase64(QByteArray("not an image").toBase64()).has_value());
    EXPECT_FALSE(imageFromData(QByteArray()).has_value());
    // With 3 by 2 pixels, 1.5 by 1 points means two pixels to a point.
    EXPECT_EQ(imageWithPointSize(source, {1.5, 1}).deviceIndependentSize(), QSizeF(1.5, 1));
}

TEST(KitSupport, TitleColumnOrTheViewItself) {
    QWidget view;
    // With true the same pointer comes back and no column is built; the false case below wraps the
    // view.
    EXPECT_EQ(navigationTitleCompatible(&view, "Settings", true), &view);
    EXPECT_EQ(navigationBarBackButtonHiddenCompatible(&view, true), &view);
    auto* content = new QWidget;
    // The column has no parent, so the smart pointer owns it, and the content goes with it as its
    // child.
    std::unique_ptr<QWidget> column(navigationTitleCompatible(content, "", false));
    ASSERT_NE(column.get(), content);
    auto* title = column->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "");
    // Plain text keeps markup in a title from being interpreted.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_GT(title->minimumHeight(), 0);  // an empty title keeps its line
    EXPECT_EQ(content->parentWidget(), column.get());

    // Configurations made without arguments are fresh objects.
    const auto first = std::make_shared<ModelListViewConfig>();
    const auto second = std::make_shared<ModelListViewConfig>();
    // Shared pointers compare by address, so this is about two separate objects and says nothing
    // about their contents.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->refreshOnAppear);
    EXPECT_EQ(HPageViewConfig{}.pageViewStyle.kind, PageViewStyle::Kind::plain);
    EXPECT_FALSE(SwiftUIWebViewConfig{}.onMountedScript.has_value());
}

}  // namespace
