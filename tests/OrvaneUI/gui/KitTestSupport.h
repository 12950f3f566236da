#pragma once

// A host window on a manual clock, light and dark palettes, pointer events that offscreen Qt
// does not make by itself, and screenshots under the build folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <memory>

#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/Environment.h"
#include "NuvloRuntime/ManualClock.h"

namespace orvane::ui::testing {

inline const QColor kLightAccent(0, 122, 255);
inline const QColor kDarkAccent(10, 132, 255);

inline QPalette kitPalette(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
        palette.setColor(group, QPalette::Highlight, dark ? kDarkAccent : kLightAccent);
    }
    return palette;
}

// Offscreen windows get no pointer crossings: send them as the window system would.
inline void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

inline void unhover(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// The widget alone, on a transparent background.
inline QImage render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The widget as it appears on screen, over its window's background.
inline QImage grabbed(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Writes `image` as <build>/screenshots/OrvaneUI/<name>.png.
inline void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}

// Colours equal within `tolerance` per premultiplied channel (antialiasing and rounding; the
// channels of a faint colour carry little weight).
inline ::testing::AssertionResult closeColors(const QColor& actual, const QColor& expected, int tolerance = 2) {
    const auto premultiplied = [](const QColor& c, int channel) { return channel * c.alpha() / 255; };
    const bool close =
        std::abs(premultiplied(actual, actual.red()) - premultiplied(expected, expected.red())) <= tolerance &&
        std::abs(premultiplied(actual, actual.green()) - premultiplied(expected, expected.green())) <= tolerance &&
        std::abs(premultiplied(actual, actual.blue()) - premultiplied(expected, expected.blue())) <= tolerance &&
        std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// A shown window on a manual clock and the light palette; `host` lays its children out in a
// column.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setPalette(kitPalette(false));
        window = std::make_unique<QWidget>();
        window->resize(320, 200);
        new QVBoxLayout(window.get());
        setEnvironment<AnimationClockKey>(window.get(), &clock);
    }
    void TearDown() override {
        window.reset();
        QApplication::setPalette(kitPalette(false));
    }

    // Adds `widget` to the window and shows it.
    template <class W>
    W* add(W* widget) {
        window->layout()->addWidget(widget);
        window->show();
        QApplication::processEvents();
        return widget;
    }

    // Adds `control` at the start of a row of its own, at its preferred width.
    template <class W>
    W* inRow(W* control) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        layout->addStretch();
        add(row);
        return control;
    }

    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QApplication::processEvents();
    }

    nuvlo::runtime::ManualClock clock;
    std::unique_ptr<QWidget> window;
};

}  // namespace orvane::ui::testing
