#pragma once

// Stand-ins for what users capture: a screen of text (a document window with a sidebar and a
// toolbar) and a photo-like image (smooth gradients with fine grain). Drawing text needs a
// QGuiApplication.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <random>

namespace nuvlo::bench {

inline const QStringList& prose() {
    static const QStringList lines{
        "The quarterly report shows revenue growth across every region we track.",
        "Please review the attached figures before the meeting on Thursday morning.",
        "Shipping the new release requires three approvals and a passing build.",
        "Customer feedback mentions faster search and clearer notifications.",
        "We moved the database backups to the new storage cluster last week.",
        "Action items: update the roadmap, confirm the budget, invite the design team.",
        "The capture tool now recognises text in screenshots and uploads them.",
        "Latency dropped from 240 ms to 85 ms after the cache was enabled.",
    };
    return lines;
}

// `lines` receives the text drawn in the document area, top to bottom.
inline QImage textScreenshot(int width, int height, QStringList* lines = nullptr, int pointSize = 11) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 40, QColor(236, 236, 240));
    painter.fillRect(0, 40, width / 6, height - 40, QColor(242, 242, 246));
    painter.setPen(QColor(200, 200, 205));
    painter.drawLine(width / 6, 40, width / 6, height);
    QFont font("DejaVu Sans");
    font.setPixelSize(pointSize * 4 / 3);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 70));
    for (int y = 70, i = 0; y < height - 10; y += 28, ++i) painter.drawText(16, y, QString("Folder %1").arg(i));
    painter.setPen(QColor(20, 20, 20));
    const int lineHeight = font.pixelSize() * 2;
    int index = 0;
    for (int y = 40 + lineHeight * 2; y < height - lineHeight; y += lineHeight, ++index) {
        const QString& line = prose()[index % prose().size()];
        painter.drawText(width / 6 + 40, y, line);
        if (lines) lines->append(line);
    }
    return image;
}

inline QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.5, QColor(230, 160, 90));
    sky.setColorAt(1, QColor(30, 60, 40));
    painter.fillRect(image.rect(), sky);
    painter.end();
    std::mt19937 random(42);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random() % 7) - 3;
            const QColor c = QColor::fromRgb(row[x]);
            row[x] = qRgb(std::clamp(c.red() + grain, 0, 255), std::clamp(c.green() + grain, 0, 255),
                          std::clamp(c.blue() + grain, 0, 255));
        }
    }
    return image;
}

}  // namespace nuvlo::bench
