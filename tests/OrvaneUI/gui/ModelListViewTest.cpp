#include <gtest/gtest.h>

#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QTest>
#include <qcoro/qcorofuture.h>

#include "OrvaneUI/Lists/ModelListView.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Rows of different heights: the first is 40 tall, "b" 80.
QWidget* cellFor(const QString& id) {
    auto* cell = new QLabel("Release " + id);
    cell->setFixedHeight(id == "b" ? 80 : 40);
    cell->setStyleSheet("background: rgba(127,127,127,0.25); border-radius: 6px; padding-left: 8px;");
    return cell;
}

QWidget* detailFor(const QString& id) {
    auto* card = new QLabel("What is new in release " + id + "\n\nFaster start, fewer surprises.");
    card->setAlignment(Qt::AlignCenter);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    card->setFixedSize(200, 110);
    return card;
}

class ModelListViewTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window->resize(320, 360);
    }

    static QRect frameIn(const QWidget* widget, const QWidget* ancestor) {
        return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
    }
};

TEST_F(ModelListViewTest, TheCardGrowsOutOfTheCellAndGoesBack) {
    auto* list = add(new ModelListView({"a", "b", "c"}, cellFor, detailFor));
    advance(20ms);
    EXPECT_EQ(list->cellHeight(), 40);

    QWidget* cell = list->cell("b");
    const QRect cellFrame = frameIn(cell, list);
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_EQ(list->selection(), "b");
    ASSERT_TRUE(list->card());
    EXPECT_FALSE(list->cell("b"));
    ASSERT_TRUE(list->placeholder("b"));
    EXPECT_EQ(list->placeholder("b")->height(), 40) << "the gap is as tall as the first row";
    EXPECT_EQ(list->card()->geometry().topLeft(), frameIn(list->placeholder("b"), list).topLeft());
    EXPECT_EQ(list->card()->geometry().top(), cellFrame.top());

    advance(400ms);
    EXPECT_EQ(list->card()->geometry().center(), list->rect().center());
    EXPECT_EQ(list->blurRadius(), ModelListView::kBlurRadius);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        advance(20ms);
        saveScreenshot(grabbed(list), dark ? "model-list-card-dark" : "model-list-card-light");
    }
    QApplication::setPalette(kitPalette(false));

    // A click on the card keeps it; one beside it closes it back into the cell.
    QTest::mouseClick(list->card(), Qt::LeftButton);
    EXPECT_EQ(list->selection(), "b");
    QTest::mouseClick(list->card()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(list->selection(), std::nullopt);
    ASSERT_TRUE(list->card()) << "closing is animated";
    advance(400ms);
    EXPECT_FALSE(list->card());
    ASSERT_TRUE(list->cell("b"));
    EXPECT_EQ(list->blurRadius(), 0);
    saveScreenshot(grabbed(list), "model-list-light");
}

TEST_F(ModelListViewTest, TheOwnersSelectionDecides) {
    ModelSelection selection;
    auto* list = add(new ModelListView({"a", "b"}, &selection, cellFor, detailFor));
    selection.set(QString("b"));
    ASSERT_TRUE(list->card());
    EXPECT_EQ(list->card()->geometry().center(), list->rect().center()) << "an owner's change is shown at once";
    EXPECT_TRUE(list->placeholder("b"));

    // A model without a row still opens its card; no row turns into a gap.
    selection.set(QString("unknown"));
    ASSERT_TRUE(list->card());
    EXPECT_FALSE(list->placeholder("a"));
    EXPECT_FALSE(list->placeholder("b"));

    QTest::mouseClick(list->card()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(selection.get(), std::nullopt) << "a click outside writes the owner's selection";
    QTest::mouseClick(list->cell("a"), Qt::LeftButton);
    EXPECT_EQ(selection.get(), "a");
    selection.set(std::nullopt);
    EXPECT_FALSE(list->card());
    EXPECT_TRUE(list->cell("a"));

    QTest::mouseClick(list->cell("a"), Qt::LeftButton);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(selection.get(), std::nullopt);
}

TEST_F(ModelListViewTest, RefreshOnAppear) {
    struct Case {
        bool action;
        bool onAppear;
        bool runs;
    };
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        QPromise<void> gate;
        gate.start();
        int runs = 0;
        auto* list = new ModelListView({}, cellFor, detailFor);
        if (c.action) {
            list->refreshable([&, future = gate.future()]() -> QCoro::Task<void> {
                ++runs;
                co_await future;
            });
        }
        list->refreshOnAppear(c.onAppear);
        add(list);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        EXPECT_EQ(list->isRefreshing(), c.runs);
        EXPECT_EQ(list->cellHeight(), 0);
        // The rows find the action as the list's refresh action.
        EXPECT_EQ(static_cast<bool>(environment<RefreshActionKey>(list->scrollArea()->widget())), c.action);
        if (c.runs) {
            gate.finish();
            ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !list->isRefreshing(); }));
            list->hide();
            list->show();
            EXPECT_EQ(runs, 2) << "every appearance refreshes";
        }
        delete list;
    }
}

}  // namespace
}  // namespace orvane::ui
