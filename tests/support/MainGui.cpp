#include <QApplication>
#include <gtest/gtest.h>

#include "ConnectWarningWatch.h"

// Widget tests run on the platform the label selects (offscreen for gui, xcb under Xvfb for x11).
// What happens as the application ends counts too: a connect Qt refuses then fails the run.
int main(int argc, char** argv) {
    nuvlo::testing::ConnectWarningWatch connects;
    int result = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return connects.result(result);
}
