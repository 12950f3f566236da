/*
 * Encodes generated images with PngWriter and checks that two decoders, Qt's and libpng's, give
 * back the source pixels. Sources and decoded files are brought to straight RGBA with 8 bits a
 * channel, so one row-by-row comparison serves the different input formats. The tests vary width,
 * format and strip size to move the places where the writer joins its compressed strips. The last
 * ones cover null images and encoding through a task.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Png/PngWriter.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::PngWriter;

// Pixels that exercise every filter: smooth ramps, noise, hard edges and (when asked) alpha.
QImage testImage(int width, int height, QImage::Format format, unsigned seed = 7) {
    // A one-pixel image answers whether the format has alpha; without it the pixels are drawn
    // opaque, so the final conversion has no transparency to drop.
    const bool alpha = QImage(1, 1, format).hasAlphaChannel();
    QImage image(width, height, QImage::Format_ARGB32);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Cells 5 pixels wide and 3 high, every fourth one noisy, shifted by a cell with each
            // row of cells: x 0, y 0 gives 0 and is noisy, x 5, y 0 gives 1 and is smooth, x 5, y
            // 9 gives 1 + 3 = 4 and is noisy again.
            const bool noisy = (x / 5 + y / 3) % 4 == 0;
            // The ramp runs from 0 to 255 across the width; the lower bound of 1 keeps a one-pixel
            // image from dividing by zero.
            const int r = noisy ? static_cast<int>(random() & 0xff) : (x * 255) / std::max(1, width - 1);
            const int g = (y * 255) / std::max(1, height - 1);
            const int b = (x ^ y) & 0xff;
            const int a = alpha ? static_cast<int>((x * 7 + y * 13) & 0xff) : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image.convertToFormat(format);
}

// The reference every decoder must give back: straight (not premultiplied) RGBA, 8 bits.
QImage reference(const QImage& image) { return image.convertToFormat(QImage::Format_RGBA8888); }

// libpng's own reading of the file, as straight RGBA.
QImage decodeWithLibpng(const QByteArray& file) {
    png_image decoded{};
    // libpng's simplified reader requires the version to be set before the first call.
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, file.constData(), static_cast<size_t>(file.size()))) {
        ADD_FAILURE() << "libpng: " << decoded.message;
        // The empty image makes firstDifference report a size difference, so the caller fails as
        // well.
        return {};
    }
    // Asking for RGBA makes libpng add opaque alpha to a file that has none, which matches the
    // reference of an opaque source.
    decoded.format = PNG_FORMAT_RGBA;
    QImage out(static_cast<int>(decoded.width), static_cast<int>(decoded.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&decoded, nullptr, out.bits(), static_cast<png_int_32>(out.bytesPerLine()), nullptr)) {
        ADD_FAILURE() << "libpng: " << decoded.message;
        return {};
    }
    return out;
}

// Returns an empty string when the images match. Both must hold four bytes a pixel, and sizes are
// compared first so that no row is read past the end of the smaller image.
std::string firstDifference(const QImage& expected, const QImage& actual) {
    if (expected.size() != actual.size()) return "size differs";
    for (int y = 0; y < expected.height(); ++y) {
        const auto rowBytes = static_cast<size_t>(expected.width()) * 4;
        if (std::memcmp(expected.constScanLine(y), actual.constScanLine(y), rowBytes) != 0) {
            return "row " + std::to_string(y) + " differs";
        }
    }
    return "";
}

struct Case {
    const char* name;
    int width;
    int height;
    QImage::Format format;
    int stripBytes;  // 0: the writer's default
    int colourType;  // 2 RGB, 6 RGBA
};

class PngWriterRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PngWriterRoundTrip, QtAndLibpngReadBackTheSamePixels) {
    const Case& c = GetParam();
    const QImage source = testImage(c.width, c.height, c.format);
    PngWriter::Options options;
    // Zero keeps the default already in the options instead of being passed on as a size.
    if (c.stripBytes) options.stripBytes = c.stripBytes;
    const auto file = PngWriter::encode(source, options);
    ASSERT_TRUE(file.has_value());
    // The signature takes 8 bytes and the IHDR chunk 25, so 33 bytes hold no image data yet. The
    // check also guards the read at offset 25.
    ASSERT_GT(file->size(), 33);
    // The colour type follows the signature (8), chunk length and type (8), width and height (8)
    // and bit depth (1): 8 + 8 + 8 + 1 = 25.
    EXPECT_EQ(static_cast<unsigned char>(file->at(25)), c.colourType);

    const QImage expected = reference(source);
    const QImage byQt = QImage::fromData(*file, "PNG");
    ASSERT_FALSE(byQt.isNull());
    EXPECT_EQ(firstDifference(expected, byQt.convertToFormat(QImage::Format_RGBA8888)), "");
    EXPECT_EQ(firstDifference(expected, decodeWithLibpng(*file)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngWriterRoundTrip,
    ::testing::Values(Case{"rgb", 640, 480, QImage::Format_RGB32, 0, 2},
                      Case{"rgba", 640, 480, QImage::Format_ARGB32, 0, 6},
                      Case{"premultiplied", 129, 65, QImage::Format_ARGB32_Premultiplied, 0, 6},
                      Case{"rgb888", 301, 97, QImage::Format_RGB888, 0, 2},
                      Case{"rgba8888", 77, 51, QImage::Format_RGBA8888, 0, 6},
                      Case{"rgbx8888", 77, 51, QImage::Format_RGBX8888, 0, 2},
                      Case{"grayscale", 50, 40, QImage::Format_Grayscale8, 0, 2},
                      Case{"onePixel", 1, 1, QImage::Format_RGB32, 0, 2},
                      Case{"onePixelAlpha", 1, 1, QImage::Format_ARGB32, 0, 6},
                      Case{"oddWidth", 333, 17, QImage::Format_RGB32, 0, 2},
                      // One row per strip: every seam of the joined stream is crossed.
                      Case{"rowStrips", 333, 40, QImage::Format_RGB32, 1, 2},
                      Case{"rowStripsAlpha", 7, 40, QImage::Format_ARGB32, 1, 6},
                      Case{"eightK", 7680, 4320, QImage::Format_RGB32, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Bands of rows that repeat the row above, as most of a screenshot does: transparent black
// (all-zero bytes), light background, and a coloured ramp, each six rows high.
QImage bandedImage(QImage::Format format) {
    QImage image(97, 61, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            switch ((y / 6) % 3) {
            case 0: row[x] = qRgba(0, 0, 0, 0); break;
            case 1: row[x] = qRgba(250, 250, 248, 255); break;
            // Green rises by one with each row, so a ramp row differs from the one above by a
            // constant. At x 96 red is 192 and blue 104, so no channel leaves its range.
            default: row[x] = qRgba(x * 2, 40 + y, 200 - x, 255); break;
            }
        }
    }
    return image.convertToFormat(format);
}

TEST(PngWriter, RowsRepeatingTheRowAboveDecodeTheSameAtEverySeam) {
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                        QImage::Format_RGBX8888, QImage::Format_RGBA8888}) {
        // A row has 97 × 3 = 291 bytes as RGB and 388 as RGBA, so 700 bytes hold two whole RGB
        // rows but only one RGBA row.
        for (const int stripBytes : {0, 1, 700}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", strip bytes " + std::to_string(stripBytes));
            const QImage source = bandedImage(format);
            PngWriter::Options options;
            if (stripBytes) options.stripBytes = stripBytes;
            const auto file = PngWriter::encode(source, options);
            ASSERT_TRUE(file.has_value());
            const QImage expected = reference(source);
            EXPECT_EQ(firstDifference(expected, QImage::fromData(*file, "PNG").convertToFormat(QImage::Format_RGBA8888)), "");
            EXPECT_EQ(firstDifference(expected, decodeWithLibpng(*file)), "");
        }
    }
}

// Runs of blank rows get deflate blocks of their own: at the end of the image (the last block of
// the stream), between strips, and at widths whose rows end in each way such a block writes them.
TEST(PngWriter, ImagesEndingInBlankRowsDecodeTheSame) {
    // Deflate's longest match is 258 bytes. An RGB row of 86 pixels has exactly 258, 87 gives 261
    // and 172 gives 516, twice the longest match.
    for (const int width : {1, 86, 87, 97, 172, 3840}) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
            // With 3000, an RGB row 3840 pixels wide (11520 bytes) is larger than the strip size,
            // while the whole image at width 1 (120 bytes) is far below it.
            for (const int stripBytes : {0, 3000}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", format " + std::to_string(format) + ", strip bytes " +
                             std::to_string(stripBytes));
                QImage source = testImage(width, 40, format);
                // Rows 0 to 11 keep the test pattern, so the blank run starts after ordinary data.
                for (int y = 12; y < 40; ++y) {
                    // A black band (all-zero bytes when transparent), then a light one to the end.
                    const QRgb colour = y < 24 ? qRgba(0, 0, 0, 0) : qRgba(250, 250, 248, 255);
                    for (int x = 0; x < width; ++x) source.setPixel(x, y, colour);
                }
                PngWriter::Options options;
                if (stripBytes) options.stripBytes = stripBytes;
                const auto file = PngWriter::encode(source, options);
                ASSERT_TRUE(file.has_value());
                EXPECT_EQ(firstDifference(reference(source), decodeWithLibpng(*file)), "");
                EXPECT_EQ(firstDifference(reference(source), QImage::fromData(*file, "PNG").convertToFormat(QImage::Format_RGBA8888)),
                          "");
            }
        }
    }
}

TEST(PngWriter, RefusesANullImage) {
    // A null image has no pixels to write, so both entry points must return no value, not an empty
    // file.
    EXPECT_FALSE(PngWriter::encode(QImage()).has_value());
    EXPECT_FALSE(nuvlo::capture::pngData(QImage()).has_value());
}

TEST(PngWriter, EncodesOnAWorkerForTheCaller) {
    const QImage source = testImage(90, 60, QImage::Format_RGB32);
    // The encoder is awaited as a task here, and the decoded pixels must match just as they do for
    // a direct call.
    const auto file = nuvlo::testing::runTask(nuvlo::capture::pngDataOnWorker(source));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(firstDifference(reference(source), decodeWithLibpng(*file)), "");
}

}  // namespace
