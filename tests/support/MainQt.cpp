#include <QCoreApplication>
#include <gtest/gtest.h>

#include "ConnectWarningWatch.h"

// Tests that use Qt objects, timers or coroutines need an application object on the main thread.
// What happens as it ends counts too: a connect Qt refuses then fails the run.
int main(int argc, char** argv) {
    nuvlo::testing::ConnectWarningWatch connects;
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return connects.result(result);
}
