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
    // `page`: what the monitor shows, from its top left corner (the rest white); none: a document
    // of prose lines.
    explicit TextScreenWindow(QScreen* screen = QGuiApplication::primaryScreen(), const QImage& page = {}) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setScreen(screen);
        setGeometry(screen->geometry());
        if (page.isNull()) {
            picture_ = textScreenshot(screen->geometry().width(), screen->geometry().height());
        } else {
            picture_ = QImage(screen->geometry().size(), QImage::Format_RGB32);
            picture_.fill(Qt::white);
            QPainter(&picture_).drawImage(0, 0, page);
        }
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
