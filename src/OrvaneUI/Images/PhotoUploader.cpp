/*
 * Takes one picture from the user's choice to the owner's upload action and shows how that went. A
 * click or key opens the menu, whose entries lead to choose(), cancel() or remove(); a pick passes
 * through importPicked() to one of two loaders, then to startUpload() and upload(). State reaches
 * the screen through setPhase(), which rebuilds the content. The long steps are coroutines holding
 * a weak pointer to the widget and the generation they began under. After a wait they must check
 * both before touching the widget, which may be gone or busy with newer work.
 */
#include "OrvaneUI/Images/PhotoUploader.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "OrvaneUI/Overlays/KitMenu.h"
#include "OrvaneUI/Style/Environment.h"

namespace orvane::ui {
namespace {

auto& uploaderLog() { return *nuvlo::runtime::logger("PhotoUploader"); }

std::optional<QString> chooseWithDialog(QWidget* parent, PhotoUploader::Source source) {
    const QString filter = QObject::tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)");
    // Only the library has a starting folder of its own; for the disk the empty string leaves the
    // choice to Qt.
    const QString folder = source == PhotoUploader::Source::library
                               ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                               : QString();
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // Qt returns an empty path for a dismissed dialog, so it must become "nothing" here or it
    // would be imported as a pick.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// A file read on a worker thread: its bytes, or why it could not be read.
struct ReadOutcome {
    QByteArray bytes;
    QByteArray format;  // what the bytes start as ("png", "jpeg"), empty when unknown
    std::optional<ImageLoadError> error;
};

// Parameters are taken by value because the coroutine outlives the caller's expression once it
// suspends. An ImageLoadError is carried back inside the outcome, so callers test `error` instead
// of catching; bytes and format are then still empty.
QCoro::Task<ReadOutcome> readInBackground(QString path, ImageLimits limits) {
    QFuture<ReadOutcome> future = QtConcurrent::run([path, limits] {
        ReadOutcome outcome;
        try {
            outcome.bytes = readImageFile(path, limits);
            QBuffer buffer(&outcome.bytes);
            buffer.open(QIODevice::ReadOnly);
            // The format comes from the content, not the name: a PNG saved as "photo.jpg" gives
            // "png".
            outcome.format = QImageReader::imageFormat(&buffer);
        } catch (const ImageLoadError& error) {
            outcome.error = error;
        }
        return outcome;
    });
    ReadOutcome outcome = co_await future;
    co_return outcome;
}

}  // namespace

// The content is built for the empty phase right here, before the owner can chain onUpload() or
// onRemove(). setPhase() comes last because it needs layout_. The first picture's address is only
// stored; showEvent() starts its loading.
PhotoUploader::PhotoUploader(std::optional<QUrl> url, ContentBuilder content, QWidget* parent)
    : QWidget(parent), builder_(std::move(content)), initialURL_(std::move(url)), chooser_(chooseWithDialog) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleControl(this, QAccessible::ButtonMenu, tr("Photo"));
    repaintOnFocusChange(this, this);
    setPhase(PhotoUploaderPhase::empty());
}

PhotoUploader::~PhotoUploader() = default;

// Each upload copies the action when it starts, so replacing it affects the next upload and not
// one already running.
PhotoUploader& PhotoUploader::onUpload(std::function<QCoro::Task<void>(PhotoUploaderImageFile)> action) {
    config_->uploadAction = std::move(action);
    return *this;
}

PhotoUploader& PhotoUploader::onRemove(std::function<QCoro::Task<void>()> action) {
    config_->removeAction = std::move(action);
    return *this;
}

// Makes the phase current and swaps in a face built for it. phase_ is assigned first, so a builder
// that asks phase() sees the new one. The builder must return a new widget on each call, because
// the previous one is scheduled for deletion; null leaves the uploader without content.
void PhotoUploader::setPhase(PhotoUploaderPhase phase) {
    phase_ = std::move(phase);
    QWidget* built = builder_ ? builder_(phase_) : nullptr;
    if (content_) {
        layout_->removeWidget(content_);
        // Deletion waits for the event loop, since the phase may change while an event is still
        // being handled by the old content.
        content_->deleteLater();
    }
    content_ = built;
    if (content_) {
        // The whole face is one button: clicks reach the uploader, not the content.
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout_->addWidget(content_);
    }
    emit phaseChanged();
}

QMenu* PhotoUploader::menu() {
    if (!menu_) menu_ = makeKitMenu(this);
    dressKitMenu(menu_);
    // The one menu object is reused, so entries of an earlier phase have to go before the current
    // ones are added.
    menu_->clear();
    using State = PhotoUploaderPhase::State;
    const State state = phase_.state();
    // A disk pick being read does not count as loading here: its phase is still the earlier one,
    // so the menu offers new picks meanwhile and the generation decides which one wins.
    if (state == State::loading || state == State::uploading) {
        menu_->addAction(QIcon::fromTheme("process-stop"), tr(kCancel), this, [this] { cancel(); });
        return menu_;
    }
    menu_->addAction(QIcon::fromTheme("folder-pictures"), tr(kChooseFromLibrary), this,
                     [this] { choose(Source::library); });
    menu_->addAction(QIcon::fromTheme("drive-harddisk"), tr(kChooseFromDisk), this, [this] { choose(Source::disk); });
    if (state == State::success) {
        menu_->addAction(QIcon::fromTheme("edit-delete"), tr(kRemove), this, [this] { remove(); });
    }
    return menu_;
}

void PhotoUploader::openMenu() { popUpInWindow(menu(), this); }

void PhotoUploader::choose(Source source) {
    // Nothing changes until a path comes back: a dismissed dialog leaves the phase and any running
    // work as they were, and so does an empty chooser.
    std::optional<QString> path = chooser_ ? chooser_(this, source) : std::nullopt;
    if (path) importPicked(source, *path);
}

void PhotoUploader::importPicked(Source source, const QString& path) {
    // Makes all earlier work stale. If a first pick runs under 1 and a second raises the value to
    // 2, the first finds 1 != 2 when it finishes and drops its result.
    const std::uint64_t generation = ++generation_;
    if (source == Source::library) {
        auto progress = std::make_shared<PhotoUploaderProgress>();
        setPhase(PhotoUploaderPhase::loading(progress));
        loadLibraryPhoto(QPointer<PhotoUploader>(this), generation, path, progress, limits_);
    } else {
        // A file from disk shows its phase once it has been read and decoded.
        loadDiskFile(QPointer<PhotoUploader>(this), generation, path, limits_);
    }
}

// Static, with everything passed by value, so that nothing depends on the widget surviving the
// waits. Both kinds of failure are collected in `failure` first, which lets one staleness check
// cover success and failure alike.
QCoro::Task<void> PhotoUploader::loadLibraryPhoto(QPointer<PhotoUploader> self, std::uint64_t generation,
                                                  QString path, std::shared_ptr<PhotoUploaderProgress> progress,
                                                  ImageLimits limits) {
    ReadOutcome read = co_await readInBackground(path, limits);
    // Reading counts as the first half and decoding as the second: the fraction goes 0, 0.5, 1,
    // and stays 0 when the read fails.
    if (!read.error) progress->setFractionCompleted(0.5);
    std::optional<ProfileImage> photo;
    std::exception_ptr failure;
    if (read.error) {
        failure = std::make_exception_ptr(PhotoUploaderError::unreadableFile(read.error->what()));
    } else {
        try {
            photo = co_await ProfileImage::import(read.bytes, limits);
            progress->setFractionCompleted(1);
        } catch (const ProfileImage::TransferError&) {
            failure = std::current_exception();
        }
    }
    // `self` is tested first because the generation can be read only while the widget lives.
    if (!self || self->generation_ != generation || progress->isCancelled()) {
        uploaderLog().debug("Failed to get the selected item.");
        co_return;
    }
    if (failure) {
        self->setPhase(PhotoUploaderPhase::failure(failure));
        co_return;
    }
    // The library file's own name is not passed on, only its detected type: "png" becomes ".png",
    // for which fileExtension() gives "png". An unknown format leaves just ".", whose extension is
    // empty.
    const QString extension = QString::fromLatin1(read.format);
    self->startUpload(photo->image, PhotoUploaderImageFile{photo->data, "." + extension});
}

// Unlike the library path, this one reports no progress and checks for staleness after each wait,
// so a replaced pick is not decoded once its read has ended.
QCoro::Task<void> PhotoUploader::loadDiskFile(QPointer<PhotoUploader> self, std::uint64_t generation, QString path,
                                              ImageLimits limits) {
    ReadOutcome read = co_await readInBackground(path, limits);
    if (!self || self->generation_ != generation) co_return;
    if (read.error) {
        self->setPhase(PhotoUploaderPhase::failure(
            std::make_exception_ptr(PhotoUploaderError::unreadableFile(read.error->what()))));
        co_return;
    }
    QImage image;
    try {
        image = co_await decodeImageInBackground(read.bytes, limits);
    } catch (const ImageLoadError& error) {
        // The decode was another wait, so the check is due again before the failure may be shown.
        if (self && self->generation_ == generation) {
            self->setPhase(PhotoUploaderPhase::failure(
                std::make_exception_ptr(PhotoUploaderError::loadImageFailed(error.what()))));
        }
        co_return;
    }
    if (!self || self->generation_ != generation) co_return;
    self->startUpload(image, PhotoUploaderImageFile{read.bytes, sanitisedDisplayFileName(QFileInfo(path).fileName())});
}

// Common end of both loaders, called only after their staleness check. Without an upload action
// the decoded picture is already the final result.
void PhotoUploader::startUpload(QImage image, PhotoUploaderImageFile file) {
    if (!config_->uploadAction) {
        setPhase(PhotoUploaderPhase::success(std::move(image)));
        return;
    }
    setPhase(PhotoUploaderPhase::uploading(image));
    // The generation is passed on, not raised, as loading and uploading belong to the same pick:
    // one loaded under 3 uploads under 3, and a cancel moves the value to 4.
    upload(QPointer<PhotoUploader>(this), generation_, config_->uploadAction, std::move(image), std::move(file));
}

QCoro::Task<void> PhotoUploader::upload(QPointer<PhotoUploader> self, std::uint64_t generation,
                                        std::function<QCoro::Task<void>(PhotoUploaderImageFile)> action, QImage image,
                                        PhotoUploaderImageFile file) {
    std::exception_ptr failure;
    try {
        // Cancelling does not interrupt the owner's action; it runs to its end and only its
        // outcome is ignored. The owner may throw any type, hence the catch-all below.
        co_await action(std::move(file));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->generation_ != generation) {
        // Called off by "cancel" or replaced by a newer pick: its end is not this picture's.
        if (failure) uploaderLog().info("A cancelled upload failed: {}", photoUploaderErrorText(failure).toStdString());
        co_return;
    }
    self->setPhase(failure ? PhotoUploaderPhase::failure(std::make_exception_ptr(PhotoUploaderError::uploadingFailed(failure)))
                           : PhotoUploaderPhase::success(std::move(image)));
}

void PhotoUploader::cancel() {
    // The progress lives in the phase, so it must be flagged before setPhase() replaces that
    // phase. An uploading phase has none, and there the raised generation alone does the work.
    if (auto progress = phase_.progress()) progress->cancel();
    ++generation_;
    setPhase(PhotoUploaderPhase::empty());
}

// Shows the empty phase at once, without waiting for the owner. The old phase is copied beforehand
// so runRemoval() can restore it; with no remove action the picture is simply gone from view.
void PhotoUploader::remove() {
    PhotoUploaderPhase previous = phase_;
    const std::uint64_t generation = ++generation_;
    setPhase(PhotoUploaderPhase::empty());
    if (config_->removeAction) runRemoval(QPointer<PhotoUploader>(this), generation, config_->removeAction, previous);
}

// Success needs no step here, because remove() has already emptied the view.
QCoro::Task<void> PhotoUploader::runRemoval(QPointer<PhotoUploader> self, std::uint64_t generation,
                                            std::function<QCoro::Task<void>()> action, PhotoUploaderPhase previous) {
    try {
        co_await action();
    } catch (...) {
        uploaderLog().warn("The picture was not removed: {}",
                           photoUploaderErrorText(std::current_exception()).toStdString());
        // The picture comes back as it was shown; nothing is loaded or uploaded again, and a
        // newer pick made meanwhile is kept.
        if (self && self->generation_ == generation) self->setPhase(previous);
    }
}

void PhotoUploader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!initialURL_) return;
    // Taking the address out of the member makes this happen once, however often the widget is
    // hidden and shown. The generation is passed without being raised, so a later pick, cancel or
    // removal outdates this load.
    const QUrl url = *std::exchange(initialURL_, std::nullopt);
    loadInitial(QPointer<PhotoUploader>(this), generation_, url, limits_);
}

// Failures are only logged and leave the phase alone: the user picked nothing, so there is no
// failed pick to report.
QCoro::Task<void> PhotoUploader::loadInitial(QPointer<PhotoUploader> self, std::uint64_t generation, QUrl url,
                                             ImageLimits limits) {
    QImage image;
    if (url.isLocalFile()) {
        ReadOutcome read = co_await readInBackground(url.toLocalFile(), limits);
        if (read.error) {
            uploaderLog().info("The first picture was not read: {}", read.error->what());
            co_return;
        }
        try {
            image = co_await decodeImageInBackground(read.bytes, limits);
        } catch (const ImageLoadError& error) {
            uploaderLog().info("The first picture is no image: {}", error.what());
            co_return;
        }
    } else {
        // The lookup needs a living widget, so it is done before this branch's first wait.
        RemoteImageLoader* loader = self ? environment<RemoteImageLoaderKey>(self) : nullptr;
        if (!loader || !loader->accepts(url)) {
            uploaderLog().info("The first picture is not loaded: no loader, or not an https address");
            co_return;
        }
        try {
            image = co_await loader->load(url);
        } catch (const ImageLoadError& error) {
            uploaderLog().info("The first picture was not loaded: {}", error.what());
            co_return;
        }
    }
    if (!self || self->generation_ != generation) co_return;  // the user picked meanwhile
    // Goes straight to success and past startUpload(): the owner supplied this picture, so it is
    // not sent back for upload.
    self->setPhase(PhotoUploaderPhase::success(std::move(image)));
}

void PhotoUploader::mouseReleaseEvent(QMouseEvent* event) {
    // Acting on release inside the bounds lets the user back out by dragging off before letting
    // go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openMenu();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PhotoUploader::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoUploader::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!showsFocusRing(this)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    drawFocusRing(painter, shape);
}

}  // namespace orvane::ui
