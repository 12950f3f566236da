#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run on the platform the label selects (offscreen for gui, xcb under Xvfb for x11).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
