#include <gtest/gtest.h>

#include <stdexcept>

#include "OrvaneUI/Images/PhotoUploaderImageFile.h"
#include "OrvaneUI/Images/PhotoUploaderPhase.h"

namespace {

using namespace orvane::ui;
using State = PhotoUploaderPhase::State;

std::exception_ptr errorSaying(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

TEST(PhotoUploaderPhase, EqualExactlyWhenTheStatesAre) {
    const QImage red(2, 2, QImage::Format_RGB32);
    const QImage other(5, 5, QImage::Format_RGB32);
    struct Case {
        PhotoUploaderPhase a, b;
        bool equal;
    };
    const Case cases[] = {
        {PhotoUploaderPhase::failure(errorSaying("a")), PhotoUploaderPhase::failure(errorSaying("b")), true},
        {PhotoUploaderPhase::loading(std::make_shared<PhotoUploaderProgress>()),
         PhotoUploaderPhase::loading(std::make_shared<PhotoUploaderProgress>()), true},
        {PhotoUploaderPhase::success(red), PhotoUploaderPhase::success(other), true},
        {PhotoUploaderPhase::success(red), PhotoUploaderPhase::uploading(red), false},
        {PhotoUploaderPhase::empty(), PhotoUploaderPhase::empty(), true},
        {PhotoUploaderPhase::empty(), PhotoUploaderPhase::failure(nullptr), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << static_cast<int>(c.a.state()) << " vs " << static_cast<int>(c.b.state());
    }
}

TEST(PhotoUploaderPhase, StateAndPayloads) {
    const auto progress = std::make_shared<PhotoUploaderProgress>();
    const QImage image(3, 1, QImage::Format_RGB32);
    const auto error = errorSaying("gone");
    EXPECT_EQ(PhotoUploaderPhase::empty().state(), State::empty);
    EXPECT_EQ(PhotoUploaderPhase::failure(error).state(), State::failure);
    EXPECT_EQ(PhotoUploaderPhase::failure(error).error(), error);
    EXPECT_EQ(PhotoUploaderPhase::loading(progress).progress(), progress);
    EXPECT_EQ(PhotoUploaderPhase::uploading(image).image().size(), image.size());
    EXPECT_TRUE(PhotoUploaderPhase::loading(progress).image().isNull());
    EXPECT_EQ(PhotoUploaderPhase::success(image).progress(), nullptr);
}

TEST(PhotoUploaderError, NamesItsCaseAndKeepsTheOwnersError) {
    const auto owners = errorSaying("quota exceeded");
    const auto failed = PhotoUploaderError::uploadingFailed(owners);
    EXPECT_EQ(failed.kind(), PhotoUploaderError::Kind::uploadingFailed);
    EXPECT_EQ(failed.underlying(), owners);
    EXPECT_STREQ(failed.what(), "uploadingFailed: quota exceeded");
    EXPECT_EQ(photoUploaderErrorText(std::make_exception_ptr(PhotoUploaderError::loadImageFailed("x"))),
              "loadImageFailed: x");
    EXPECT_EQ(photoUploaderErrorText(std::make_exception_ptr(42)), "unknown error");
}

TEST(PhotoUploaderImageFile, FileExtension) {
    const struct {
        std::optional<QString> name;
        QString extension;
    } cases[] = {
        {std::nullopt, ""},        {QString("photo.tar.png"), "png"}, {QString(".png"), "png"},
        {QString("."), ""},        {QString("README"), "README"},     {QString(""), ""},
        {QString("ends."), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((PhotoUploaderImageFile{QByteArray(), c.name}.fileExtension()), c.extension)
            << c.name.value_or("(none)").toStdString();
    }
}

TEST(PhotoUploaderImageFile, DisplayNamesAreNeverPaths) {
    const struct {
        QString picked;
        QString shown;
    } cases[] = {
        {"/home/someone/Pictures/cat.png", "cat.png"},
        {"../../etc/passwd", "passwd"},
        {"..", ""},
        {"back\\slash.png", "backslash.png"},
        {QString("evil\u202Egnp.exe"), "evilgnp.exe"},  // a right-to-left override that disguises the extension
        {QString("line\nbreak.jpg"), "linebreak.jpg"},
        {QString(300, u'a'), QString(255, u'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitisedDisplayFileName(c.picked), c.shown) << c.picked.toStdString();
}

}  // namespace
