#pragma once

#include <stdexcept>
#include <string>

namespace orvane::ui {

// Why an image from outside (a remote URL, a picked file) was not shown. Views that meet one
// show their placeholder; the kind tells tests and logs what happened.
class ImageLoadError final : public std::runtime_error {
public:
    enum class Kind {
        unsupportedScheme,  // not https (or allowed http), or a redirect elsewhere or down to http
        network,            // the transfer failed (connection, TLS, time-out, too many redirects)
        httpStatus,         // the server answered with an error status
        tooLarge,           // more bytes than the loader accepts
        tooManyPixels,      // the image declares more pixels than the decoder allocates
        undecodable,        // the bytes are no image Qt can read
        unreadableFile,     // a local path that is no regular, readable file
        refusedAddress,     // the host is (or resolves to) a loopback, link-local or private address
        timedOut,           // the whole fetch took longer than the loader allows
    };

    ImageLoadError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace orvane::ui
