#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

#include "Nuvlo_Capture/Windows/AboutView.h"
#include "Nuvlo_Capture/Program/WindowContents.h"
#include "Nuvlo_Capture/Windows/AccountSettingsView.h"
#include "Nuvlo_Capture/Windows/CaptureSettingsView.h"
#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"
#include "Nuvlo_Capture/Windows/SettingsRoute.h"
#include "Nuvlo_Capture/Windows/SettingsWindow.h"
#include "Nuvlo_Capture/support/WindowsFixture.h"
#include "OrvaneUI/Style/Contrast.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;

class SettingsWindowTest : public ::testing::Test, public WindowsFixture {
protected:
    void TearDown() override { window.reset(); }

    void open(std::string applicationID = "app.nuvlo.Capture") {
        window = std::make_unique<SettingsWindow>(dependencies(std::move(applicationID)));
        window->show();
        QApplication::processEvents();
    }
    QString label(const char* name) const {
        auto* found = window->findChild<QLabel*>(name);
        return found ? found->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, OpensOnGeneralAndKeepsThePageShownLast) {
    open();
    EXPECT_EQ(window->windowTitle(), "General settings");
    EXPECT_NE(qobject_cast<GeneralSettingsView*>(window->page()), nullptr);

    struct Case {
        SettingsRoute route;
        const char* title;
        const char* page;
    };
    for (const auto& [route, title, page] : std::vector<Case>{{SettingsRoute::capture, "Capture settings", "CaptureSettingsView"},
                                                             {SettingsRoute::about, "About Nuvlo Capture", "AboutView"},
                                                             {SettingsRoute::account, "Account settings", "AccountSettingsView"},
                                                             {SettingsRoute::general, "General settings", "GeneralSettingsView"}}) {
        window->select(route);
        QApplication::processEvents();
        EXPECT_EQ(appStore.settingsRoute.get(), route);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(window->page()->objectName(), page);
    }

    // The route is the application's: a new window opens on Capture after Capture was shown.
    window->select(SettingsRoute::capture);
    window.reset();
    open();
    EXPECT_EQ(window->windowTitle(), "Capture settings");
    EXPECT_EQ(window->sidebar()->currentItem()->text(), "Capture");
}

// The selected row keeps its symbol as drawn: the style's tint of selected icons would wash it
// into the highlight.
TEST_F(SettingsWindowTest, TheSelectedRowKeepsItsSymbol) {
    open();
    window->resize(720, 480);
    window->select(SettingsRoute::capture);
    window->sidebar()->setFocus();
    QApplication::processEvents();
    QListWidgetItem* item = window->sidebar()->currentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(), "Capture");
    const QRect row = window->sidebar()->visualItemRect(item);
    const QImage shot = window->sidebar()->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(window->sidebar(), QStringLiteral("settings-sidebar-capture-selected"));
    // The symbol's red record dot, in its own colour, on the highlighted row.
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 110 && pixel.blue() < 110;
        }
    EXPECT_GT(red, 6) << "the selected row's symbol is gone";
    EXPECT_EQ(item->icon().pixmap(16, QIcon::Selected).toImage(), item->icon().pixmap(16, QIcon::Normal).toImage());
}

TEST_F(SettingsWindowTest, TheAccountRowShowsTheSignedInUser) {
    struct Case {
        const char* name;
        WindowStore::UserInfoState state;
        const char* rowName;
        const char* rowEmail;
    };
    const auto failed = WindowStore::UserInfoState::failed(
        std::nullopt, orvane::essentials::LoadableError::unexpected(std::make_exception_ptr(ScriptedStoreError("x"))));
    for (const auto& [name, state, rowName, rowEmail] :
         std::vector<Case>{{"signed out", WindowStore::UserInfoState::loaded(std::nullopt), "Anonymous", "<none>"},
                           {"loading", WindowStore::UserInfoState::isLoading(), "Anonymous", "<none>"},
                           {"failed", failed, "Anonymous", "<none>"},
                           {"signed in", WindowStore::UserInfoState::loaded(user("Ada Lovelace")), "Ada Lovelace", "ada@example.com"},
                           {"no address", WindowStore::UserInfoState::loaded(user("Ada", std::nullopt)), "Ada", ""},
                           {"markup in the name", WindowStore::UserInfoState::loaded(user("<b>Ada</b>")), "<b>Ada</b>", "ada@example.com"}}) {
        SCOPED_TRACE(name);
        store.userInfoState = state;
        store.changed.notify();
        if (!window) open();
        QApplication::processEvents();
        EXPECT_EQ(label("AccountRowName"), rowName);
        EXPECT_EQ(label("AccountRowEmail"), rowEmail);
        auto* shown = window->findChild<QLabel*>("AccountRowName");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    }
}

// The account row is a widget of its own over its list item: the list's highlight behind it
// does not recolour its text as it does the other rows'. Selected, its name and address read on
// the highlight as well as the other rows' titles do; left, they are the page's colours again.
TEST_F(SettingsWindowTest, TheAccountRowReadsOnTheHighlight) {
    store.signIn(user("Ada Lovelace"));
    open();
    window->resize(720, 480);
    QListWidget* sidebar = window->sidebar();
    // The strongest contrast any pixel of the label has with the label's commonest colour, the
    // row's background: the text's own, measured as drawn.
    const auto textContrast = [&](const char* name) {
        auto* label = window->findChild<QLabel*>(name);
        if (!label) return 0.0;
        const QRect area(label->mapTo(sidebar->viewport(), QPoint()), label->size());
        const QImage shot = sidebar->viewport()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        std::map<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
        if (counts.empty()) return 0.0;
        const auto commonest = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        const QColor background(commonest->first);
        double strongest = 0;
        for (const auto& entry : counts) strongest = std::max(strongest, orvane::ui::contrastRatio(QColor(entry.first), background));
        return strongest;
    };
    // The other rows' titles on the highlight are the floor: the highlight's own text colour.
    const QPalette colours = sidebar->palette();
    const double floor = std::min(3.0, orvane::ui::contrastRatio(colours.color(QPalette::Active, QPalette::HighlightedText),
                                                                  colours.color(QPalette::Active, QPalette::Highlight)));
    struct Case {
        SettingsRoute route;
        const char* screenshot;
    };
    for (const auto& [route, screenshot] : std::vector<Case>{{SettingsRoute::account, "settings-sidebar-account-selected"},
                                                            {SettingsRoute::general, "settings-sidebar-account-unselected"}}) {
        SCOPED_TRACE(screenshot);
        window->select(route);
        sidebar->setFocus();
        QApplication::processEvents();
        saveScreenshot(sidebar, QString::fromLatin1(screenshot));
        EXPECT_GE(textContrast("AccountRowName"), floor);
        EXPECT_GE(textContrast("AccountRowEmail"), floor);
    }
}

TEST_F(SettingsWindowTest, TheAccountPageSignsOutAndClosesTheWindow) {
    struct Case {
        const char* applicationID;
        bool sandbox;
    };
    for (const auto& [applicationID, sandbox] : std::vector<Case>{{"app.nuvlo.CaptureDebug", true},
                                                                 {"app.nuvlo.Capture", false},
                                                                 {"app.nuvlo.Capturedebug", false}}) {
        SCOPED_TRACE(applicationID);
        store.signIn(user("Ada"));
        store.loggedOutAsSandbox.reset();
        window.reset();
        open(applicationID);
        window->select(SettingsRoute::account);
        QApplication::processEvents();
        EXPECT_EQ(label("AccountName"), "Ada");
        EXPECT_EQ(label("AccountEmail"), "ada@example.com");
        QTest::mouseClick(window->findChild<QPushButton*>("LogoutButton"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(store.loggedOutAsSandbox, sandbox);
        EXPECT_FALSE(window->isVisible());

        // Opened again, the page says nobody is signed in and offers the sign-in window.
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(label("UnauthorizedText"), "Unauthorized");
        QTest::mouseClick(window->findChild<QPushButton*>("LoginButton"), Qt::LeftButton);
        EXPECT_EQ(opened.back(), AppWindow::onboarding);
    }
}

// A page replaced by another is deleted on the next turn of the event loop; a window closed
// before that takes it along. Left behind, the page would answer later (the general page's
// listing of installed languages) with settings that may be gone.
TEST_F(SettingsWindowTest, AReplacedPageGoesWithItsWindow) {
    open();
    const QPointer<QWidget> replaced = window->page();
    ASSERT_TRUE(qobject_cast<GeneralSettingsView*>(replaced.data()));
    window->select(SettingsRoute::about);
    ASSERT_NE(window->page(), replaced.data());
    window.reset();
    EXPECT_TRUE(replaced.isNull());
}

TEST_F(SettingsWindowTest, AboutShowsVersionAndBuildEachInItsRow) {
    open();
    window->select(SettingsRoute::about);
    QApplication::processEvents();
    EXPECT_EQ(label("AboutName"), "Nuvlo Capture");
    EXPECT_EQ(label("VersionValue"), "1.2");
    EXPECT_EQ(label("BuildValue"), "45");
}

TEST(AboutThisBuild, NamesTheVersionAndTheBuildNumber) {
    const AboutInfo about = aboutThisBuild();
    EXPECT_FALSE(about.displayName.isEmpty());
    EXPECT_FALSE(about.version.isEmpty());
    EXPECT_FALSE(about.build.isEmpty());
}

TEST(SettingsRoutes, CategoriesOrderTheSidebar) {
    EXPECT_EQ(routesOf(SettingsCategory::account), std::vector<SettingsRoute>{SettingsRoute::account});
    EXPECT_EQ(routesOf(SettingsCategory::appSettings), (std::vector<SettingsRoute>{SettingsRoute::general, SettingsRoute::capture}));
    EXPECT_EQ(routesOf(SettingsCategory::other), std::vector<SettingsRoute>{SettingsRoute::about});
    EXPECT_EQ(sectionHeader(SettingsCategory::appSettings), "App Settings");
    EXPECT_TRUE(sectionHeader(SettingsCategory::account).isEmpty());
}

}  // namespace
