#pragma once

// The block editor in a window on a manual clock, in the light or the dark palette, and
// pictures made in memory, for the editor's screen tests.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "../EditorTestSupport.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"
#include "NuvloRuntime/ManualClock.h"
#include "OrvaneUI/Style/Environment.h"

namespace nuvlo::editor::testing {

inline QPalette editorPalette(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
        palette.setColor(group, QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
    }
    return palette;
}

inline QImage gradient(int width, int height, QColor from, QColor to) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const double t = double(x) / std::max(1, width - 1);
        const QColor color(int(from.red() + t * (to.red() - from.red())), int(from.green() + t * (to.green() - from.green())),
                           int(from.blue() + t * (to.blue() - from.blue())));
        for (int y = 0; y < height; ++y) image.setPixelColor(x, y, color);
    }
    return image;
}

// An editor over `store` in a window on a manual clock.
class EditorWindow {
public:
    explicit EditorWindow(NuvloEditorStore& store, int width = 320, bool dark = false) {
        QApplication::setPalette(editorPalette(dark));
        window.setAutoFillBackground(true);
        orvane::ui::setEnvironment<orvane::ui::AnimationClockKey>(&window, &clock);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        editor = new NuvloEditor(store);
        layout->addWidget(editor);
        stretch = new QWidget();
        layout->addWidget(stretch, 1);
        window.resize(width, 480);
        window.show();
        // Makes the window Qt's active one at once, whatever the display server does with focus;
        // activateWindow(), which Qt 6.5 offers instead, only asks the window manager.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&window);
        QT_WARNING_POP
        settle();
    }
    ~EditorWindow() { QApplication::setPalette(editorPalette(false)); }

    // Lets the queued height report arrive and the animation finish.
    void settle() {
        using namespace std::chrono_literals;
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        clock.advance(500ms);
        QApplication::processEvents();
    }
    // The window without the empty space below the editor.
    QImage picture(const QString& name) {
        settle();
        const QRect area(0, 0, window.width(), editor->geometry().bottom() + 13);
        QImage image = window.grab(area).toImage();
#ifdef NUVLO_SCREENSHOT_DIR
        QDir().mkpath(NUVLO_SCREENSHOT_DIR);
        image.save(QString(NUVLO_SCREENSHOT_DIR) + "/" + name + ".png");
#endif
        return image;
    }

    runtime::ManualClock clock;
    QWidget window;
    QVBoxLayout* layout = nullptr;
    NuvloEditor* editor = nullptr;
    QWidget* stretch = nullptr;
};

inline QByteArray encodedPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// `png` with its header declaring `width` x `height` pixels and the header's checksum made
// right again: only a pixel limit can refuse it.
inline QByteArray pngDeclaring(QByteArray png, quint32 width, quint32 height) {
    const qsizetype type = png.indexOf("IHDR");
    for (int byte = 0; byte < 4; ++byte) {
        png[type + 4 + byte] = char((width >> (24 - 8 * byte)) & 0xff);
        png[type + 8 + byte] = char((height >> (24 - 8 * byte)) & 0xff);
    }
    // CRC-32 over the chunk's type and its 13 bytes of data, as PNG defines it.
    quint32 crc = 0xffffffffu;
    for (qsizetype at = type; at < type + 4 + 13; ++at) {
        crc ^= quint8(png[at]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    for (int byte = 0; byte < 4; ++byte) png[type + 17 + byte] = char((crc >> (24 - 8 * byte)) & 0xff);
    return png;
}

inline std::unique_ptr<SharedTextContentStorage> storageOf(std::vector<NuvloBlock> blocks) {
    return std::make_unique<SharedTextContentStorage>(std::move(blocks), 16);
}

}  // namespace nuvlo::editor::testing
