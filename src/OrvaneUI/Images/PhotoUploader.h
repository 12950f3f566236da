#pragma once

// One picture chosen by the user and handed to the owner's upload action. The owner's content
// widget, built again for every phase, is the face of a plain menu button: "Choose from library"
// and "Choose from disk" while empty or failed, "Cancel" while loading or uploading, and also
// "Remove" once a picture is there. The picked file is read and decoded on a worker thread
// within the kit's byte and pixel caps; only its bytes and a cleaned display name go on.
//
// A cancelled load or upload stays cancelled: the late end of the work it called off changes
// nothing. A removal whose action fails puts the picture back as it was, without uploading it
// again.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/ImageDecoding.h"
#include "OrvaneUI/Images/PhotoUploaderConfig.h"
#include "OrvaneUI/Images/PhotoUploaderPhase.h"

class QMenu;
class QVBoxLayout;

namespace orvane::ui {

class PhotoUploader : public QWidget {
    Q_OBJECT

public:
    using Config = PhotoUploaderConfig;
    using ContentBuilder = std::function<QWidget*(const PhotoUploaderPhase&)>;
    enum class Source { library, disk };
    // Asks the user for one picture: its path, nothing when the dialog was cancelled. The default
    // is a file dialog for images (at the pictures folder for the library).
    using FileChooser = std::function<std::optional<QString>(QWidget* parent, Source source)>;

    // The entries' texts, as the user reads them.
    static constexpr const char* kChooseFromLibrary = "Choose from library";
    static constexpr const char* kChooseFromDisk = "Choose from disk";
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kRemove = "Remove";

    // `url`, when given, is the picture shown first: a local file, or an https address loaded
    // with the window's remote image loader once the uploader is first shown.
    PhotoUploader(std::optional<QUrl> url, ContentBuilder content, QWidget* parent = nullptr);
    ~PhotoUploader() override;

    PhotoUploader& onUpload(std::function<QCoro::Task<void>(PhotoUploaderImageFile)> action);
    PhotoUploader& onRemove(std::function<QCoro::Task<void>()> action);
    const std::shared_ptr<Config>& config() const noexcept { return config_; }

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void setImageLimits(ImageLimits limits) { limits_ = limits; }

    const PhotoUploaderPhase& phase() const noexcept { return phase_; }
    QWidget* content() const noexcept { return content_; }

    // The menu for the current phase (built again each time it opens).
    QMenu* menu();
    void openMenu();

    // What the menu entries do.
    void choose(Source source);
    void importPicked(Source source, const QString& path);
    void cancel();
    void remove();

signals:
    void phaseChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setPhase(PhotoUploaderPhase phase);
    void startUpload(QImage image, PhotoUploaderImageFile file);
    static QCoro::Task<void> loadLibraryPhoto(QPointer<PhotoUploader> self, std::uint64_t generation, QString path,
                                              std::shared_ptr<PhotoUploaderProgress> progress, ImageLimits limits);
    static QCoro::Task<void> loadDiskFile(QPointer<PhotoUploader> self, std::uint64_t generation, QString path,
                                          ImageLimits limits);
    static QCoro::Task<void> upload(QPointer<PhotoUploader> self, std::uint64_t generation,
                                    std::function<QCoro::Task<void>(PhotoUploaderImageFile)> action, QImage image,
                                    PhotoUploaderImageFile file);
    static QCoro::Task<void> runRemoval(QPointer<PhotoUploader> self, std::uint64_t generation,
                                        std::function<QCoro::Task<void>()> action, PhotoUploaderPhase previous);
    static QCoro::Task<void> loadInitial(QPointer<PhotoUploader> self, std::uint64_t generation, QUrl url,
                                         ImageLimits limits);

    ContentBuilder builder_;
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    PhotoUploaderPhase phase_ = PhotoUploaderPhase::empty();
    // Raised by every pick, cancel and removal: work started under an older value is stale.
    std::uint64_t generation_ = 0;
    std::optional<QUrl> initialURL_;
    FileChooser chooser_;
    ImageLimits limits_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace orvane::ui
