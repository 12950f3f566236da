// Leaves Alice's sign-in in the keyring of the session bus, the way an earlier run of the program
// would, so the program started next by a benchmark finds her signed in. A process of its own:
// the start benchmark that follows must not map Qt 6 itself.
//
//   bench_SignInKeeper
#include <QCoreApplication>

#include <cstdio>

#include "support/KeptSignIn.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!nuvlo::testing::keepSignIn()) {
        std::fprintf(stderr, "the sign-in was not kept in the keyring\n");
        return 1;
    }
    return 0;
}
