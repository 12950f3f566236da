#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/Images/ImageDecoding.h"
#include "OrvaneUI/Images/ImageItem.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/Images/ImagePicker.h"
#include "OrvaneUI/Images/ThumbnailMemo.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using nuvlo::testing::runTask;
using testing::encoded;
using testing::twoToneImage;

class PickedFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    const QByteArray png = encoded(twoToneImage(16, 8), "PNG");
    const QByteArray jpeg = encoded(twoToneImage(16, 8), "JPEG");
};

TEST_F(PickedFiles, FilesFromDiskKeepTheirNamesAndAreDeliveredEvenWhenTheyAreNoImage) {
    const QStringList paths = {
        write("first.png", png),
        folder.filePath("gone.png"),  // cannot be read: left out
        write("second", jpeg),        // no extension
        write("notes.png", "just text"),
        folder.path(),  // a folder: left out
    };
    const auto items = runTask(importDiskFiles(paths));
    ASSERT_EQ(items.size(), 3u);
    struct Expected {
        QString name;
        QString extension;
        bool decoded;
    };
    const Expected expected[] = {{"first.png", "png", true}, {"second", "", true}, {"notes.png", "png", false}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].extension, expected[i].extension);
        EXPECT_EQ(items[i].image.has_value(), expected[i].decoded) << expected[i].name.toStdString();
    }
    EXPECT_EQ(items[2].data, QByteArray("just text"));
    EXPECT_TRUE(runTask(importDiskFiles({})).empty());
}

// A pick is bounded as a whole: by its number of files, their bytes and their decoded pixels,
// for both importers; exactly at every bound it passes.
TEST_F(PickedFiles, APickOverTheSetLimitsIsRefusedAsAWhole) {
    const QStringList three = {write("1.png", png), write("2.png", png), write("3.png", png)};
    const std::int64_t pixels = 16 * 8;
    const std::int64_t bytes = png.size();
    struct Case {
        const char* name;
        ImageSetLimits limits;
        bool refused;
    };
    const Case cases[] = {
        {"exactly at every bound", {3, 3 * bytes, 3 * pixels}, false},
        {"one file too many", {2, 3 * bytes, 3 * pixels}, true},
        {"one byte too many", {3, 3 * bytes - 1, 3 * pixels}, true},
        {"one pixel too many", {3, 3 * bytes, 3 * pixels - 1}, true},
    };
    const ImageLimits perFile{.maxBytes = 1 << 20, .maxPixels = 1 << 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            EXPECT_THROW(runTask(importDiskFiles(three, perFile, c.limits)), ImageItemTransferError);
            EXPECT_THROW(runTask(importLibraryPhotos(three, perFile, c.limits)), ImageItemTransferError);
        } else {
            EXPECT_EQ(runTask(importDiskFiles(three, perFile, c.limits)).size(), 3u);
            EXPECT_EQ(runTask(importLibraryPhotos(three, perFile, c.limits)).size(), 3u);
        }
    }
    // Files of made-up file systems are left out like any file that is no image file.
    EXPECT_TRUE(runTask(importDiskFiles({"/proc/self/status", "/proc/self/environ"})).empty());
}

TEST_F(PickedFiles, LibraryPhotosMustBeImagesAndAreNamedByTheirBytes) {
    const auto items = runTask(importLibraryPhotos({write("a.bin", png), write("b.bin", jpeg)}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, std::nullopt);
    EXPECT_EQ(items[0].extension, "png");
    EXPECT_EQ(items[1].extension, "jpeg");
    EXPECT_EQ(items[0].image->size(), QSize(16, 8));

    // One photo that is no image abandons the whole pick.
    EXPECT_THROW(runTask(importLibraryPhotos({write("c.png", png), write("d.png", "text"), write("e.png", png)})),
                 ImageItemTransferError);
    // Photos that yield nothing are skipped; the pick may end up empty.
    EXPECT_TRUE(runTask(importLibraryPhotos({folder.filePath("none1"), folder.filePath("none2")})).empty());
    // A bomb is refused like any undecodable photo.
    EXPECT_THROW(ImageItem::fromTransferredData(testing::declaredSizePNG(50'000, 50'000)), ImageItemTransferError);
}

TEST(ImagePickerPhaseTest, PhasesAreEqualByStateOnly) {
    EXPECT_EQ(ImagePickerPhase::success(twoToneImage(2, 2)), ImagePickerPhase::success(twoToneImage(9, 9)));
    EXPECT_NE(ImagePickerPhase::success(QImage()), ImagePickerPhase::uploading(QImage()));
    EXPECT_EQ(ImagePickerPhase::loading(0.2).state(), ImagePickerPhase::State::loading);
    EXPECT_EQ(ImagePickerPhase::empty(), ImagePickerPhase::empty());
}

TEST(ThumbnailMemoTest, KeysOnSourceAndSizeAndStaysCapped) {
    ThumbnailMemo memo;
    const QImage source = twoToneImage(40, 40);
    const QString key = ThumbnailMemo::sourceKey(source);
    memo.store(key, QSize(10, 10), twoToneImage(10, 10));
    memo.store(key, QSize(30, 30), twoToneImage(30, 30));
    EXPECT_EQ(memo.find(key, QSize(10, 10))->size(), QSize(10, 10));
    EXPECT_EQ(memo.find(key, QSize(30, 30))->size(), QSize(30, 30));
    EXPECT_FALSE(memo.find(key, QSize(20, 20)));
    EXPECT_FALSE(memo.find(ThumbnailMemo::sourceKey(twoToneImage(40, 40)), QSize(10, 10))) << "another image";
    EXPECT_NE(ThumbnailMemo::sourceKey(QUrl("https://a/1.png")), ThumbnailMemo::sourceKey(QUrl("https://a/2.png")));

    struct Case {
        int stored;
        std::size_t left;
    };
    for (const Case c : {Case{20, 20}, Case{21, 11}, Case{35, 15}}) {
        ThumbnailMemo capped;
        for (int i = 0; i < c.stored; ++i) capped.store(QString::number(i), QSize(8, 8), QImage(8, 8, QImage::Format_RGB32));
        EXPECT_EQ(capped.count(), c.left) << c.stored;
        EXPECT_TRUE(capped.find(QString::number(c.stored - 1), QSize(8, 8))) << "the newest stays";
    }
    // Storing the same source and size again replaces the entry.
    memo.store(key, QSize(10, 10), twoToneImage(3, 3));
    EXPECT_EQ(memo.count(), 2u);
    EXPECT_EQ(memo.find(key, QSize(10, 10))->size(), QSize(3, 3));
}

}  // namespace
}  // namespace orvane::ui

namespace orvane::ui {
namespace {

// A 36-megapixel photo is within the kit's 40-megapixel cap, but its decoded pixels (144 MB)
// are over the decoder's own default allocation limit: it must still decode, from disk and from
// the library, and the process's limit must be as it was afterwards.
TEST_F(PickedFiles, AThirtySixMegapixelPhotoDecodesFromDiskAndFromTheLibrary) {
    const int limitBefore = QImageReader::allocationLimit();
    const QByteArray large = testing::encoded(testing::twoToneImage(7200, 5000), "PNG");
    const QString path = write("large.png", large);
    {
        const auto fromDisk = runTask(importDiskFiles({path}));
        ASSERT_EQ(fromDisk.size(), 1u);
        ASSERT_TRUE(fromDisk[0].image.has_value()) << "arrived without a picture";
        EXPECT_EQ(fromDisk[0].image->size(), QSize(7200, 5000));
    }
    {
        const auto fromLibrary = runTask(importLibraryPhotos({path}));
        ASSERT_EQ(fromLibrary.size(), 1u);
        ASSERT_TRUE(fromLibrary[0].image.has_value());
        EXPECT_EQ(fromLibrary[0].image->size(), QSize(7200, 5000));
    }
    EXPECT_EQ(QImageReader::allocationLimit(), limitBefore);
    // The cap still holds, before any pixel is allocated.
    const ImageLimits tight{.maxPixels = 7200 * 5000 - 1};
    EXPECT_THROW(decodeImage(large, tight), ImageLoadError);
}

}  // namespace
}  // namespace orvane::ui
