#include <QCoreApplication>

#include "ConnectWarningWatch.h"

// Tests that use Qt objects, timers or coroutines need an application object on the main thread.
// What happens as it ends counts too: a connect Qt refuses then fails the run.
int main(int argc, char** argv) { return nuvlo::testing::runAllTestsWatchingConnects<QCoreApplication>(argc, argv); }
