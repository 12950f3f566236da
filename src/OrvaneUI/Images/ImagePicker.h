#pragma once

// A menu button that takes images from the user's pictures ("Choose from library") or from any
// folder ("Choose from disk") and hands them to a callback as ImageItems. Library photos must
// be images (one that is not abandons the pick); files from disk are delivered as they are,
// pictures or not. Reading and decoding run off the main thread, with the image size caps.

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include <exception>

#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/ImageItem.h"

namespace orvane::ui {

// The phases of a picked image; two phases are equal when their states are.
class ImagePickerPhase {
public:
    enum class State { empty, loading, uploading, success, failure };

    static ImagePickerPhase loading(double progress) { return {State::loading, progress}; }
    static ImagePickerPhase uploading(QImage image) { return {State::uploading, std::move(image)}; }
    static ImagePickerPhase success(QImage image) { return {State::success, std::move(image)}; }
    static ImagePickerPhase failure(std::exception_ptr error) { return {State::failure, std::move(error)}; }
    static ImagePickerPhase empty() { return {State::empty, std::monostate{}}; }

    State state() const noexcept { return state_; }
    const auto& payload() const noexcept { return payload_; }
    friend bool operator==(const ImagePickerPhase& a, const ImagePickerPhase& b) { return a.state_ == b.state_; }

private:
    using Payload = std::variant<std::monostate, double, QImage, std::exception_ptr>;
    ImagePickerPhase(State state, Payload payload) : state_(state), payload_(std::move(payload)) {}
    State state_;
    Payload payload_;
};

class ImagePicker : public QToolButton {
    Q_OBJECT

public:
    enum class Source { library, disk };

    struct Config {
        std::function<void(std::vector<ImageItem>)> onPickImages;
        std::function<void(const std::exception&)> onError;
        // Kept for owners that add entries per phase; the menu itself shows its two entries.
        std::map<ImagePickerPhase::State, std::function<QWidget*()>> customMenuItems;
    };

    // Asks the user for files: the paths chosen, empty when cancelled. The default shows a file
    // dialog for images (the pictures folder for the library).
    using FileChooser = std::function<QStringList(QWidget* parent, Source source, bool multiple)>;

    ImagePicker(bool multiple, const QString& label, QWidget* parent = nullptr);

    ImagePicker& onPickImages(std::function<void(std::vector<ImageItem>)> action);
    ImagePicker& onError(std::function<void(const std::exception&)> action);
    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    void setConfig(std::shared_ptr<Config> config) { config_ = std::move(config); }
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    bool isMultiple() const noexcept { return multiple_; }

    // What the menu entries do once the user has chosen: import and deliver. A single pick
    // delivers one image (the first chosen path).
    void pick(Source source);
    void importPicked(Source source, QStringList paths);

private:
    static QCoro::Task<void> importAndDeliver(QPointer<ImagePicker> self, std::shared_ptr<Config> config, Source source,
                                              QStringList paths);

    bool multiple_;
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    FileChooser chooser_;
};

}  // namespace orvane::ui
