#pragma once

// A monitor filled with a document of text, above every other window (no window manager stacks
// it), so that full captures read a screen of text, as a user's are. Shared by the whole-program
// capture benchmarks and the end-to-end run.

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "SyntheticScreens.h"

namespace nuvlo::bench {

class TextScreenWindow : public QWidget {
public:
    explicit TextScreenWindow(QScreen* screen = QGuiApplication::primaryScreen()) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setScreen(screen);
        setGeometry(screen->geometry());
        picture_ = textScreenshot(screen->geometry().width(), screen->geometry().height());
        setAttribute(Qt::WA_OpaquePaintEvent);
        show();
    }
    QSize pictureSize() const { return picture_.size(); }
    // Back above the windows the program opened since (mapped again: a raise alone leaves the
    // program's newer windows above it on a display without a window manager).
    void bringToFront() {
        hide();
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

}  // namespace nuvlo::bench
