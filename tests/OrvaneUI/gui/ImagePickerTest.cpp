/*
 * Drives the image picker with a scripted file chooser and real files in a temporary folder.
 * pick() delivers later, from the event loop, so the tests wait with waitUntil until the callbacks
 * have filled `picks` or `errors`. Picks from disk and from the library treat unusable files
 * differently, and both ways are covered.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/Images/ImagePicker.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

class ImagePickerTest : public KitTest {
protected:
    // Writes the bytes as they are, whatever the name says, so a file called .png can hold plain
    // text. The file is closed on return and can then be read by the picker.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A picker whose "dialog" answers with `paths`, recording what it delivers.
    ImagePicker* picker(bool multiple, QStringList paths) {
        auto* made = add(new ImagePicker(multiple, "Add image"));
        // Answers with the same paths whatever the source or the multiple flag, so any trimming to
        // one photo has to be the picker's own work.
        made->setFileChooser([paths](QWidget*, ImagePicker::Source, bool) { return paths; });
        // All pickers made here report into the same two lists, so a test clears them before it
        // counts a new pick.
        made->onPickImages([this](std::vector<ImageItem> items) { picks.push_back(std::move(items)); })
            .onError([this](const std::exception& error) { errors.push_back(error.what()); });
        return made;
    }

    QTemporaryDir folder;
    std::vector<std::vector<ImageItem>> picks;
    std::vector<std::string> errors;
    const QByteArray png = encoded(twoToneImage(16, 8), "PNG");
};

TEST_F(ImagePickerTest, TheMenuOffersTheLibraryAndTheDisk) {
    auto* made = picker(true, {});
    QStringList titles;
    for (QAction* action : made->menu()->actions()) titles << action->text();
    EXPECT_EQ(titles, QStringList({"Choose from library", "Choose from disk"}));
    saveScreenshot(grabbed(made), "image-picker");
    made->menu()->adjustSize();
    saveScreenshot(made->menu()->grab().toImage(), "image-picker-menu");
}

TEST_F(ImagePickerTest, DeliveriesFromTheDiskAndTheLibrary) {
    const QString first = write("one.png", png);
    const QString text = write("two.png", "text");
    const QString third = write("three.jpg", encoded(twoToneImage(4, 4), "JPEG"));
    const QString missing = folder.filePath("gone.png");

    // From disk, a missing file is passed over: the other two arrive in the order chosen, and no
    // error is reported.
    picker(true, {first, missing, third})->pick(ImagePicker::Source::disk);
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    ASSERT_EQ(picks.back().size(), 2u);
    EXPECT_EQ(picks.back()[0].name, "one.png");
    EXPECT_EQ(picks.back()[1].name, "three.jpg");
    EXPECT_TRUE(errors.empty());

    picks.clear();
    picker(true, {first, text, third})->pick(ImagePicker::Source::library);
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
    // Waits a little longer after the first error, so that a second error or a late delivery would
    // have time to show.
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(picks.empty()) << "a photo that is no image abandons the pick";

    // The same photos picked twice are delivered twice.
    auto* twice = picker(true, {first, third});
    // The second pick starts without waiting for the first, so neither may replace or merge with
    // the other: two deliveries of two photos are expected.
    twice->pick(ImagePicker::Source::library);
    twice->pick(ImagePicker::Source::library);
    ASSERT_TRUE(waitUntil([&] { return picks.size() == 2; }));
    EXPECT_EQ(picks[0].size(), 2u);
    EXPECT_EQ(picks[0][0].extension, "png");
    // A library photo carries its extension but no file name, unlike one from disk.
    EXPECT_EQ(picks[0][0].name, std::nullopt);
}

TEST_F(ImagePickerTest, ASinglePickDeliversOnePhoto) {
    // The chooser returns two paths although only one photo is allowed, so the picker has to cut
    // the list to one.
    picker(false, {write("only.png", png), write("ignored.png", png)})->pick(ImagePicker::Source::library);
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    ASSERT_EQ(picks.front().size(), 1u);
    EXPECT_EQ(picks.front()[0].image->size(), QSize(16, 8));
}

TEST_F(ImagePickerTest, CopiesShareTheirCallbacksAndTheCallbackStoredAtDeliveryWins) {
    auto* first = picker(true, {write("a.png", png)});
    auto* second = add(new ImagePicker(true, "Other"));
    second->setConfig(first->config());
    int late = 0;
    first->pick(ImagePicker::Source::disk);
    // Set after the pick has started but before its result is delivered. The shared configuration
    // is read at delivery, so this callback runs and the one from picker() does not, which is why
    // `picks` stays empty.
    second->onPickImages([&late](std::vector<ImageItem>) { ++late; });  // replaces it for both
    ASSERT_TRUE(waitUntil([&] { return late == 1; }));
    EXPECT_TRUE(picks.empty());
}

}  // namespace
}  // namespace orvane::ui
