#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "OrvaneUI/Images/ImageDecoding.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/ImageFixtures.h"

namespace orvane::ui {
namespace {

using Kind = ImageLoadError::Kind;
using testing::declaredSizePNG;
using testing::encoded;
using testing::twoToneImage;

std::optional<Kind> decodeFailure(const QByteArray& bytes, const ImageLimits& limits = {}) {
    try {
        decodeImage(bytes, limits);
        return std::nullopt;
    } catch (const ImageLoadError& error) {
        return error.kind();
    }
}

TEST(ImageDecodingTest, ReadsPNGAndJPEG) {
    for (const char* format : {"PNG", "JPEG"}) {
        const QImage image = decodeImage(encoded(twoToneImage(64, 32), format));
        EXPECT_EQ(image.size(), QSize(64, 32)) << format;
    }
}

TEST(ImageDecodingTest, RefusesWhatItMustNotDecode) {
    const QByteArray png = encoded(twoToneImage(64, 32), "PNG");
    struct Case {
        const char* name;
        QByteArray bytes;
        ImageLimits limits;
        Kind expected;
    };
    const Case cases[] = {
        {"a bomb declaring 50,000 x 50,000 pixels", declaredSizePNG(50'000, 50'000), {}, Kind::tooManyPixels},
        {"one pixel over the cap", png, {.maxBytes = 1 << 20, .maxPixels = 64 * 32 - 1}, Kind::tooManyPixels},
        {"more bytes than allowed", png, {.maxBytes = png.size() - 1, .maxPixels = 1 << 20}, Kind::tooLarge},
        {"a truncated file", png.left(60), {}, Kind::undecodable},
        {"no image at all", QByteArray("<html>not found</html>"), {}, Kind::undecodable},
        {"nothing", QByteArray(), {}, Kind::undecodable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeFailure(c.bytes, c.limits), c.expected) << c.name;
    }
    EXPECT_EQ(decodeFailure(png, {.maxBytes = png.size(), .maxPixels = 64 * 32}), std::nullopt) << "exactly at the caps";
}

TEST(ImageDecodingTest, ReadsOnlyRegularFilesWithinTheSizeLimit) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath("picture.png");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(twoToneImage(8, 8), "PNG"));
    }
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    const QByteArray read = readImageFile(picture);
    EXPECT_EQ(read, encoded(twoToneImage(8, 8), "PNG"));
    EXPECT_LT(read.capacity(), 4096) << "reserves only what the file holds";
    struct Case {
        QString path;
        ImageLimits limits;
        Kind expected;
    };
    const Case cases[] = {
        {folder.filePath("missing.png"), {}, Kind::unreadableFile},
        {folder.path(), {}, Kind::unreadableFile},
        {fifo, {}, Kind::unreadableFile},
        {"/dev/zero", {}, Kind::unreadableFile},
        // Made up as read: size 0 that yields text, and a size that says nothing.
        {"/proc/self/status", {}, Kind::unreadableFile},
        {"/sys/devices/system/cpu/online", {}, Kind::unreadableFile},
        {picture, {.maxBytes = 10, .maxPixels = 1 << 20}, Kind::tooLarge},
    };
    for (const Case& c : cases) {
        try {
            readImageFile(c.path, c.limits);
            ADD_FAILURE() << c.path.toStdString() << " was read";
        } catch (const ImageLoadError& error) {
            EXPECT_EQ(error.kind(), c.expected) << c.path.toStdString();
        }
    }
}

}  // namespace
}  // namespace orvane::ui
