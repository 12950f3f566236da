/*
 * Takes a menu choice through to delivered images: pick asks the chooser for paths, importPicked
 * cuts them to what the mode allows, and importAndDeliver awaits the import and then calls one of
 * two callbacks. The callbacks sit in a shared Config that the running coroutine co-owns, so they
 * stay valid even if the button is deleted meanwhile. They are looked up only when there is
 * something to report, so one set during an import is still used.
 */
#include "OrvaneUI/Images/ImagePicker.h"

#include <QFileDialog>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include "NuvloRuntime/Logging.h"

namespace orvane::ui {
namespace {

QStringList chooseWithDialog(QWidget* parent, ImagePicker::Source source, bool multiple) {
    const QString filter = QObject::tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)");
    const QString folder = source == ImagePicker::Source::library
                               ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                               : QString();
    if (multiple) return QFileDialog::getOpenFileNames(parent, QString(), folder, filter);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // A cancelled dialog returns an empty path; as a list element it would count as one chosen
    // file, so it becomes an empty list, as in the multiple case.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

}  // namespace

ImagePicker::ImagePicker(bool multiple, const QString& label, QWidget* parent)
    : QToolButton(parent), multiple_(multiple), chooser_(chooseWithDialog) {
    setText(label);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(this);
    menu->addAction(QIcon::fromTheme("folder-pictures"), "Choose from library", this, [this] { pick(Source::library); });
    menu->addAction(QIcon::fromTheme("drive-harddisk"), "Choose from disk", this, [this] { pick(Source::disk); });
    setMenu(menu);
}

ImagePicker& ImagePicker::onPickImages(std::function<void(std::vector<ImageItem>)> action) {
    config_->onPickImages = std::move(action);
    return *this;
}

ImagePicker& ImagePicker::onError(std::function<void(const std::exception&)> action) {
    config_->onError = std::move(action);
    return *this;
}

void ImagePicker::pick(Source source) {
    QStringList paths = chooser_ ? chooser_(this, source, multiple_) : QStringList();
    importPicked(source, std::move(paths));
}

void ImagePicker::importPicked(Source source, QStringList paths) {
    // An empty disk choice is not stopped here: it imports nothing and onPickImages receives an
    // empty vector.
    if (paths.isEmpty() && source == Source::library) return;  // the library picker was closed
    // A replaced chooser or a direct caller may pass several paths even in single mode; of three,
    // only the first is kept.
    if (!multiple_ && paths.size() > 1) paths = paths.mid(0, 1);
    importAndDeliver(QPointer<ImagePicker>(this), config_, source, std::move(paths));
}

// Static, with parameters taken by value: the coroutine frame owns what it needs after suspension
// and reaches the button only through a pointer that Qt clears.
QCoro::Task<void> ImagePicker::importAndDeliver(QPointer<ImagePicker> self, std::shared_ptr<Config> config,
                                                Source source, QStringList paths) {
    std::vector<ImageItem> items;
    try {
        if (source == Source::library) {
            QCoro::Task<std::vector<ImageItem>> importing = importLibraryPhotos(std::move(paths));
            items = co_await std::move(importing);
        } else {
            QCoro::Task<std::vector<ImageItem>> importing = importDiskFiles(std::move(paths));
            items = co_await std::move(importing);
        }
    } catch (const std::exception& error) {
        // The callback stored when the result arrives receives it, on the main thread.
        if (config->onError) {
            config->onError(error);
        } else {
            nuvlo::runtime::logError(*nuvlo::runtime::logger("ImagePicker"), error, "Picked images not imported");
        }
        co_return;
    }
    if (!self) co_return;  // the picker went away with its menu
    // Asynchronously on the main thread, as every delivery.
    QTimer::singleShot(0, self, [config, items = std::move(items)]() mutable {
        // The timer is bound to the picker, so deleting the picker before it fires drops the
        // delivery.
        if (config->onPickImages) config->onPickImages(std::move(items));
    });
}

}  // namespace orvane::ui
