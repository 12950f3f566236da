/*
 * Gives typed access to a phase's payload and builds the uploader's own errors, whose messages
 * start with the name of their kind.
 */
#include "OrvaneUI/Images/PhotoUploaderPhase.h"

namespace orvane::ui {

QImage PhotoUploaderPhase::image() const {
    // The lookup goes by the type held, so asking a phase for a payload it lacks yields a null
    // value and does not throw.
    const auto* image = std::get_if<QImage>(&payload_);
    return image ? *image : QImage();
}

std::shared_ptr<PhotoUploaderProgress> PhotoUploaderPhase::progress() const {
    const auto* progress = std::get_if<std::shared_ptr<PhotoUploaderProgress>>(&payload_);
    return progress ? *progress : nullptr;
}

std::exception_ptr PhotoUploaderPhase::error() const {
    const auto* error = std::get_if<std::exception_ptr>(&payload_);
    return error ? *error : nullptr;
}

PhotoUploaderError PhotoUploaderError::uploadingFailed(std::exception_ptr underlying) {
    // A braced list is evaluated left to right, so the text is read before the pointer is moved
    // away. An owner error "timeout" becomes "uploadingFailed: timeout".
    return {Kind::uploadingFailed, "uploadingFailed: " + photoUploaderErrorText(underlying).toStdString(),
            std::move(underlying)};
}

PhotoUploaderError PhotoUploaderError::loadImageFailed(const std::string& detail) {
    return {Kind::loadImageFailed, "loadImageFailed: " + detail, nullptr};
}

PhotoUploaderError PhotoUploaderError::unreadableFile(const std::string& detail) {
    return {Kind::unreadableFile, "unreadableFile: " + detail, nullptr};
}

QString photoUploaderErrorText(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("no error");
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach the
        // message.
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromStdString(thrown.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace orvane::ui
