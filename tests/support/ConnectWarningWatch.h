#pragma once

// Watches a test process for connects Qt refused (a null sender or receiver, a signal that does
// not exist) from before its application object is made until after it is gone: such a connect
// only writes a warning, and what it was to do never happens. Many happen as the application
// ends (objects that outlive it, Qt loading a part again without it), after every test passed.
// Connects Qt makes inside itself that only its X11 part can honour are not ours and not counted.
//
//   int main(int argc, char** argv) { return runAllTestsWatchingConnects<QCoreApplication>(argc, argv); }

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace nuvlo::testing {

class ConnectWarningWatch {
public:
    ConnectWarningWatch() { previous_ = qInstallMessageHandler(&ConnectWarningWatch::handle); }
    ~ConnectWarningWatch() { qInstallMessageHandler(previous_); }
    ConnectWarningWatch(const ConnectWarningWatch&) = delete;
    ConnectWarningWatch& operator=(const ConnectWarningWatch&) = delete;

    static int refused() { return refused_.load(); }

    // The process's exit status: the tests' own, or a failure when a connect was refused.
    static int result(int testsResult) {
        if (refused() == 0) return testsResult;
        std::fprintf(stderr, "%d connect(s) refused by Qt in this process (see the qt.core.qobject.connect warnings above)\n",
                     refused());
        return testsResult != 0 ? testsResult : 1;
    }

private:
    // Signals Qt's own code connects to by name, which exist only on the X11 platform plugin:
    // elsewhere (offscreen, Wayland) Qt's connect is refused and nothing is lost.
    static constexpr const char* kQtX11OnlySignals[] = {
        "QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)",  // the tray icon's X11 embedding
    };

    static bool isQtX11Only(const QString& message) {
        for (const char* signal : kQtX11OnlySignals) {
            if (message.contains(QLatin1String(signal))) return true;
        }
        return false;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && context.category != nullptr && std::strcmp(context.category, "qt.core.qobject.connect") == 0 &&
            !isQtX11Only(message)) {
            ++refused_;
        }
        if (previous_ != nullptr) previous_(type, context, message);
    }

    static inline std::atomic<int> refused_{0};
    static inline QtMessageHandler previous_ = nullptr;
};

// Runs every test with an application of type `Application` on the main thread, the connects
// refused until after it is gone counting as a failure.
template <class Application>
int runAllTestsWatchingConnects(int argc, char** argv) {
    ConnectWarningWatch connects;
    int result = 0;
    {
        Application app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return connects.result(result);
}

}  // namespace nuvlo::testing
