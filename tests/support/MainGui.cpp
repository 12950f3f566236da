#include <QApplication>

#include "ConnectWarningWatch.h"

// Widget tests run on the platform the label selects (offscreen for gui, xcb under Xvfb for x11).
// What happens as the application ends counts too: a connect Qt refuses then fails the run.
int main(int argc, char** argv) { return nuvlo::testing::runAllTestsWatchingConnects<QApplication>(argc, argv); }
