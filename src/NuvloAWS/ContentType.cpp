/*
 * Finds a MIME type by scanning a small fixed table for the extension.
 */
#include "NuvloAWS/ContentType.h"

#include <array>
#include <utility>

#include "NuvloAWS/HTTP/HTTPResponse.h"

namespace nuvlo::aws {

namespace {

// Extensions stand here without a leading dot, so ".png" finds nothing. Both columns view string
// literals, so a returned type stays valid for the whole run of the program.
constexpr std::array kTypes{
    std::pair{std::string_view("png"), std::string_view("image/png")},
    std::pair{std::string_view("jpg"), std::string_view("image/jpeg")},
    std::pair{std::string_view("jpeg"), std::string_view("image/jpeg")},
    std::pair{std::string_view("gif"), std::string_view("image/gif")},
    std::pair{std::string_view("webp"), std::string_view("image/webp")},
    std::pair{std::string_view("heic"), std::string_view("image/heic")},
    std::pair{std::string_view("svg"), std::string_view("image/svg+xml")},
    std::pair{std::string_view("pdf"), std::string_view("application/pdf")},
    std::pair{std::string_view("json"), std::string_view("application/json")},
    std::pair{std::string_view("txt"), std::string_view("text/plain")},
    std::pair{std::string_view("mp4"), std::string_view("video/mp4")},
    std::pair{std::string_view("mov"), std::string_view("video/quicktime")},
};

}  // namespace

std::optional<std::string_view> contentTypeForExtension(std::string_view extension) {
    for (const auto& [known, type] : kTypes) {
        // "JPG" matches the row "jpg" and gives image/jpeg; the row "jpeg" gives the same type.
        if (equalsIgnoringCase(known, extension)) return type;
    }
    // An empty extension ends here too, since no row has an empty name.
    return std::nullopt;
}

}  // namespace nuvlo::aws
