#pragma once

// Image bytes for the kit's image tests: ordinary PNG and JPEG files, and the broken ones an
// image from outside may be (truncated, or declaring a canvas far larger than its bytes).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>

namespace orvane::ui::testing {

// A w x h picture: left half `left`, right half `right`, so stretching and cropping show.
inline QImage twoToneImage(int width, int height, QColor left = QColor(220, 60, 40), QColor right = QColor(40, 90, 220)) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, left);
    painter.fillRect(width / 2, 0, width - width / 2, height, right);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void appendBigEndian(QByteArray& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    appendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    appendBigEndian(chunk, crc32(typed));
    return chunk;
}

// A valid PNG header declaring width x height 8-bit RGBA pixels, with a few bytes of pixel data:
// a decompression bomb in a hundred bytes.
inline QByteArray declaredSizePNG(std::uint32_t width, std::uint32_t height) {
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    const QByteArray idat = QByteArray::fromHex("789c636000000000010001");  // deflate of a little zero data
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", idat) +
           pngChunk("IEND", {});
}

}  // namespace orvane::ui::testing
