#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QSemaphore>
#include <QTest>
#include <QTemporaryDir>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/Images/PhotoUploader.h"
#include "OrvaneUI/Images/PhotoUploaderStatusWrapper.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using nuvlo::testing::waitUntil;
using State = PhotoUploaderPhase::State;

// A picture area: the picture scaled into 64 x 64, or a grey placeholder.
QWidget* pictureArea(const std::optional<QImage>& image) {
    auto* label = new QLabel;
    label->setFixedSize(64, 64);
    label->setAlignment(Qt::AlignCenter);
    if (image) {
        label->setPixmap(QPixmap::fromImage(image->scaled(64, 64)));
    } else {
        label->setStyleSheet("background: #8e8e93; border-radius: 8px;");
    }
    return label;
}

// The owner's upload: waits until the test opens the gate, then fails or returns.
class Gate {
public:
    Gate() { promise_.start(); }
    QFuture<void> future() { return promise_.future(); }
    void open() { promise_.finish(); }

private:
    QPromise<void> promise_;
};

class PhotoUploaderTest : public KitTest {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    PhotoUploader* uploader(std::optional<QUrl> url = std::nullopt) {
        auto* made = add(new PhotoUploader(url, [this](const PhotoUploaderPhase& phase) {
            states.push_back(phase.state());
            return new DefaultPhotoUploaderStatusWrapper(phase, pictureArea);
        }));
        return made;
    }

    static QStringList titles(PhotoUploader* made) {
        QStringList titles;
        for (QAction* action : made->menu()->actions()) titles << action->text();
        return titles;
    }

    QTemporaryDir folder;
    std::vector<State> states;
    const QByteArray png = encoded(twoToneImage(16, 8), "PNG");
};

TEST_F(PhotoUploaderTest, MenuEntriesFollowThePhase) {
    auto* made = uploader();
    EXPECT_EQ(made->phase().state(), State::empty);
    EXPECT_EQ(titles(made), QStringList({"Choose from library", "Choose from disk"}));

    made->importPicked(PhotoUploader::Source::disk, write("cat.png", png));
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::success; }));
    EXPECT_EQ(titles(made), QStringList({"Choose from library", "Choose from disk", "Remove"}));

    Gate gate;
    made->onUpload([future = gate.future()](PhotoUploaderImageFile) -> QCoro::Task<void> { co_await future; });
    made->importPicked(PhotoUploader::Source::disk, write("dog.png", png));
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::uploading; }));
    EXPECT_EQ(titles(made), QStringList({"Cancel"}));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::success; }));
}

TEST_F(PhotoUploaderTest, TheUploadActionGetsTheBytesAndACleanName) {
    auto* made = uploader();
    std::vector<PhotoUploaderImageFile> received;
    made->onUpload([&](PhotoUploaderImageFile file) -> QCoro::Task<void> {
        received.push_back(std::move(file));
        co_return;
    });
    const QString path = write("holiday photo.png", png);
    made->setFileChooser([&](QWidget*, PhotoUploader::Source) { return std::optional<QString>(path); });
    made->choose(PhotoUploader::Source::disk);
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::success; }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, png) << "the bytes as read, never encoded again";
    EXPECT_EQ(received[0].filename, "holiday photo.png");
    EXPECT_EQ(states, (std::vector<State>{State::empty, State::uploading, State::success}));

    // From the library: loading first, then uploading; named by the kind of its bytes.
    states.clear();
    received.clear();
    made->importPicked(PhotoUploader::Source::library, write("IMG_0001", encoded(twoToneImage(8, 8), "JPEG")));
    ASSERT_TRUE(waitUntil([&] { return !received.empty() && made->phase().state() == State::success; }));
    EXPECT_EQ(states, (std::vector<State>{State::loading, State::uploading, State::success}));
    EXPECT_EQ(received[0].filename, ".jpeg");
}

TEST_F(PhotoUploaderTest, FailuresOfTheFileAndOfTheUpload) {
    auto* made = uploader();
    const auto failureKind = [&] {
        try {
            std::rethrow_exception(made->phase().error());
        } catch (const PhotoUploaderError& error) {
            return static_cast<int>(error.kind());
        } catch (const ProfileImage::TransferError&) {
            return -1;
        } catch (...) {
            return -2;
        }
    };
    const struct {
        PhotoUploader::Source source;
        QString path;
        int kind;
    } cases[] = {
        {PhotoUploader::Source::disk, write("damaged.png", png.left(40)),
         static_cast<int>(PhotoUploaderError::Kind::loadImageFailed)},
        {PhotoUploader::Source::disk, folder.filePath("gone.png"),
         static_cast<int>(PhotoUploaderError::Kind::unreadableFile)},
        {PhotoUploader::Source::disk, folder.path(), static_cast<int>(PhotoUploaderError::Kind::unreadableFile)},
        {PhotoUploader::Source::library, write("text.png", "not a picture"), -1},
    };
    for (const auto& c : cases) {
        made->cancel();
        made->importPicked(c.source, c.path);
        ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::failure; })) << c.path.toStdString();
        EXPECT_EQ(failureKind(), c.kind) << c.path.toStdString();
    }

    made->onUpload([](PhotoUploaderImageFile) -> QCoro::Task<void> {
        throw std::runtime_error("server said no");
        co_return;
    });
    made->importPicked(PhotoUploader::Source::disk, write("ok.png", png));
    ASSERT_TRUE(waitUntil([&] {
        return made->phase().state() == State::failure &&
               photoUploaderErrorText(made->phase().error()).startsWith("uploadingFailed");
    }));
    EXPECT_EQ(photoUploaderErrorText(made->phase().error()), "uploadingFailed: server said no");
}

TEST_F(PhotoUploaderTest, ACancelledUploadEndsCancelled) {
    auto* made = uploader();
    Gate gate;
    int started = 0;
    made->onUpload([&, future = gate.future()](PhotoUploaderImageFile) -> QCoro::Task<void> {
        ++started;
        co_await future;
    });
    made->importPicked(PhotoUploader::Source::disk, write("slow.png", png));
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::uploading; }));
    made->menu()->actions().at(0)->trigger();  // "cancel"
    EXPECT_EQ(made->phase().state(), State::empty);
    gate.open();
    nuvlo::testing::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(made->phase().state(), State::empty) << "the late end of a cancelled upload is no success";
    EXPECT_EQ(started, 1);

    // A cancelled library load: its late result changes nothing either. Every thread of the
    // pool is held while it is cancelled, or a quick machine reads and decodes the file before
    // the load's first wait and the upload has begun by the time the test looks.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore holding;
    QSemaphore release;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            holding.release();
            release.acquire();
        });
    }
    holding.acquire(threads);
    made->importPicked(PhotoUploader::Source::library, write("library.png", png));
    const auto progress = made->phase().progress();
    made->cancel();
    release.release(threads);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isCancelled());
    pool->waitForDone();
    nuvlo::testing::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(made->phase().state(), State::empty);
    EXPECT_EQ(started, 1);
}

TEST_F(PhotoUploaderTest, AFailedRemovalPutsThePictureBackWithoutUploadingAgain) {
    auto* made = uploader();
    int uploads = 0;
    made->onUpload([&](PhotoUploaderImageFile) -> QCoro::Task<void> {
        ++uploads;
        co_return;
    });
    made->onRemove([]() -> QCoro::Task<void> {
        throw std::runtime_error("not removed");
        co_return;
    });
    made->importPicked(PhotoUploader::Source::library, write("me.png", png));
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::success; }));
    ASSERT_EQ(uploads, 1);
    const QSize shown = made->phase().image().size();

    made->menu()->actions().at(2)->trigger();  // "remove"
    ASSERT_TRUE(waitUntil([&] { return made->phase().state() == State::success; }));
    nuvlo::testing::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(made->phase().state(), State::success);
    EXPECT_EQ(made->phase().image().size(), shown);
    EXPECT_EQ(uploads, 1);

    // A removal that succeeds leaves the uploader empty; without an action as well.
    bool removed = false;
    made->onRemove([&]() -> QCoro::Task<void> {
        removed = true;
        co_return;
    });
    made->remove();
    nuvlo::testing::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(removed);
    EXPECT_EQ(made->phase().state(), State::empty);
}

TEST_F(PhotoUploaderTest, StartsWithALocalPictureAndRefusesPlainHttp) {
    const QString path = write("first.png", png);
    auto* local = uploader(QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitUntil([&] { return local->phase().state() == State::success; }));
    EXPECT_EQ(local->phase().image().size(), QSize(16, 8));

    auto* remote = uploader(QUrl("http://127.0.0.1:1/picture.png"));
    nuvlo::testing::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(remote->phase().state(), State::empty);
}

TEST_F(PhotoUploaderTest, StatusWrapperDrawsEveryPhase) {
    auto progress = std::make_shared<PhotoUploaderProgress>();
    progress->setFractionCompleted(0.5);
    const QImage picture = twoToneImage(64, 64);
    const struct {
        PhotoUploaderPhase phase;
        const char* name;
    } phases[] = {
        {PhotoUploaderPhase::empty(), "empty"},
        {PhotoUploaderPhase::loading(progress), "loading"},
        {PhotoUploaderPhase::uploading(picture), "uploading"},
        {PhotoUploaderPhase::success(picture), "success"},
        {PhotoUploaderPhase::failure(std::make_exception_ptr(PhotoUploaderError::loadImageFailed("damaged.png"))),
         "failure"},
    };
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        progress->setFractionCompleted(0.5);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        for (const auto& p : phases) {
            std::optional<QImage> given;
            bool called = false;
            auto* wrapper = new DefaultPhotoUploaderStatusWrapper(p.phase, [&](const std::optional<QImage>& image) {
                called = true;
                given = image;
                return pictureArea(image);
            });
            layout->addWidget(wrapper);
            EXPECT_TRUE(called);
            const State state = p.phase.state();
            EXPECT_EQ(given.has_value(), state == State::uploading || state == State::success) << p.name;
            EXPECT_EQ(wrapper->ring() != nullptr, state == State::loading || state == State::uploading) << p.name;
            EXPECT_EQ(wrapper->badge() != nullptr, state == State::failure) << p.name;
            if (state == State::loading) {
                EXPECT_EQ(wrapper->ring()->config()->progress, 0.5);
                EXPECT_EQ(wrapper->ring()->config()->lineWidth, 4);
                EXPECT_EQ(wrapper->ring()->config()->size, 14);
                progress->setFractionCompleted(0.9);
                EXPECT_EQ(wrapper->ring()->config()->progress, 0.5) << "the ring keeps the fraction it was built with";
            }
            if (state == State::uploading) {
                EXPECT_FALSE(wrapper->ring()->config()->progress.has_value());
                EXPECT_EQ(wrapper->ring()->config()->lineWidth, 2);
            }
        }
        add(row);
        advance(std::chrono::milliseconds(600));
        auto* wrapper = static_cast<DefaultPhotoUploaderStatusWrapper*>(layout->itemAt(4)->widget());
        const QRect badge = wrapper->badge()->geometry();
        EXPECT_EQ(badge.size(), QSize(20, 20));
        EXPECT_EQ(badge.bottomRight(), wrapper->content()->geometry().bottomRight()) << "at the bottom-trailing corner";
        saveScreenshot(grabbed(row), dark ? "photo-uploader-status-dark" : "photo-uploader-status-light");

        // A click on the badge opens the error's text, as plain text, below it; a second closes it.
        QTest::mouseClick(wrapper->badge(), Qt::LeftButton);
        ASSERT_TRUE(wrapper->badge()->popup());
        EXPECT_TRUE(wrapper->badge()->popup()->isVisible());
        auto* text = wrapper->badge()->popup()->findChild<QLabel*>();
        EXPECT_EQ(text->text(), "loadImageFailed: damaged.png");
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_GE(wrapper->badge()->popup()->y(), wrapper->badge()->mapToGlobal(QPoint(0, 20)).y());
        if (!dark) saveScreenshot(grabbed(wrapper->badge()->popup()), "photo-uploader-error-popover");
        wrapper->badge()->togglePopup();
        EXPECT_FALSE(wrapper->badge()->popup()->isVisible());
        delete row;
    }
}

TEST_F(PhotoUploaderTest, TheMenuOpensFromTheKeyboardAndShowsItsEntriesTexts) {
    auto* made = uploader();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(kitPalette(dark));
        made->setFocus();
        QTest::keyClick(made, Qt::Key_Space);
        auto* menu = made->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        QStringList shown;
        for (QAction* action : menu->actions()) shown << action->text();
        EXPECT_EQ(shown, QStringList({"Choose from library", "Choose from disk"}));
        const QImage shot = menu->grab().toImage();
        saveScreenshot(shot, dark ? "photo-uploader-menu-dark" : "photo-uploader-menu-light");
        // Each entry's text is drawn in the palette's text colour over the menu's background.
        const int text = kitPalette(dark).color(QPalette::WindowText).lightness();
        for (QAction* action : menu->actions()) {
            const QRect row = menu->actionGeometry(action);
            int closest = 255;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x) {
                    closest = std::min(closest, std::abs(QColor(shot.pixel(x, y)).lightness() - text));
                }
            }
            EXPECT_LT(closest, 40) << action->text().toStdString();
        }
        menu->hide();
    }
    EXPECT_EQ(made->accessibleName(), "Photo");
}

}  // namespace
}  // namespace orvane::ui
