// The activation policy on a real display: a window that has it takes the keyboard when it is
// shown, except when it is shown without activating (brought back behind the window the user
// is in, as a capture does with what it put away): then the keyboard stays where it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace {

using orvane::ui::autoActivationPolicy;

TEST(AutoActivationPolicy, AWindowShownWithoutActivatingLeavesTheKeyboardWhereItIs) {
    QWidget settings;
    settings.setObjectName("settings");
    settings.setGeometry(40, 40, 300, 200);
    autoActivationPolicy(&settings);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings)) << "the window the user opened did not take the keyboard";
    settings.hide();
    QWidget current;
    current.setObjectName("aiSession");
    current.setGeometry(400, 40, 300, 200);
    current.show();
    current.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&current));

    settings.setAttribute(Qt::WA_ShowWithoutActivating, true);
    settings.show();
    settings.setAttribute(Qt::WA_ShowWithoutActivating, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &current) << "the window brought back took the keyboard";

    // Opened again by the user, it comes forward.
    settings.hide();
    settings.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&settings)) << "the window the user opened again did not take the keyboard";
}

}  // namespace
