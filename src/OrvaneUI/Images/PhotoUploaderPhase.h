#pragma once

// What the photo uploader reports to its owner's content: the phase of the picked picture, the
// errors the uploader makes itself, and the progress of a library photo being read.

#include <QImage>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <variant>

namespace orvane::ui {

// The transfer of a library photo: how far it got, and whether the user called it off. Shared
// between the uploader and the worker that reads the photo.
class PhotoUploaderProgress {
public:
    double fractionCompleted() const noexcept { return fraction_.load(); }
    void setFractionCompleted(double fraction) noexcept { fraction_.store(fraction); }
    bool isCancelled() const noexcept { return cancelled_.load(); }
    void cancel() noexcept { cancelled_.store(true); }

private:
    std::atomic<double> fraction_{0};
    std::atomic<bool> cancelled_{false};
};

// Two phases are equal when their states are: payloads are not compared.
class PhotoUploaderPhase {
public:
    enum class State { empty, loading, uploading, success, failure };

    static PhotoUploaderPhase loading(std::shared_ptr<PhotoUploaderProgress> progress) {
        return {State::loading, std::move(progress)};
    }
    static PhotoUploaderPhase uploading(QImage image) { return {State::uploading, std::move(image)}; }
    static PhotoUploaderPhase success(QImage image) { return {State::success, std::move(image)}; }
    static PhotoUploaderPhase failure(std::exception_ptr error) { return {State::failure, std::move(error)}; }
    static PhotoUploaderPhase empty() { return {State::empty, std::monostate{}}; }

    State state() const noexcept { return state_; }
    // The picture of an uploading or successful phase; null otherwise.
    QImage image() const;
    // The progress of a loading phase; null otherwise.
    std::shared_ptr<PhotoUploaderProgress> progress() const;
    // The error of a failed phase; null otherwise.
    std::exception_ptr error() const;

    friend bool operator==(const PhotoUploaderPhase& a, const PhotoUploaderPhase& b) { return a.state_ == b.state_; }

private:
    using Payload = std::variant<std::monostate, std::shared_ptr<PhotoUploaderProgress>, QImage, std::exception_ptr>;
    PhotoUploaderPhase(State state, Payload payload) : state_(state), payload_(std::move(payload)) {}
    State state_;
    Payload payload_;
};

// Errors the uploader makes itself (the owner's own upload error travels inside uploadingFailed).
class PhotoUploaderError final : public std::runtime_error {
public:
    enum class Kind {
        uploadingFailed,  // the owner's upload action threw: see underlying()
        loadImageFailed,  // the picked file was read but is no image the kit decodes
        unreadableFile,   // nothing picked, or the pick is no regular file that can be read within the caps
    };

    static PhotoUploaderError uploadingFailed(std::exception_ptr underlying);
    static PhotoUploaderError loadImageFailed(const std::string& detail);
    static PhotoUploaderError unreadableFile(const std::string& detail);

    Kind kind() const noexcept { return kind_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    PhotoUploaderError(Kind kind, const std::string& message, std::exception_ptr underlying)
        : std::runtime_error(message), kind_(kind), underlying_(std::move(underlying)) {}
    Kind kind_;
    std::exception_ptr underlying_;
};

// The text a person is shown for an error of the uploader: the error's own message, or a name
// for what is no std::exception.
QString photoUploaderErrorText(const std::exception_ptr& error);

}  // namespace orvane::ui
