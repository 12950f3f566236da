#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Image/RGBAImage.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::element {

// An image known by its URL. Decoded from its object form, or made up from a bare URL string.
struct ImageData {
    std::string id;
    std::string url;
    std::string name;
    std::optional<bool> uploaded;
    std::optional<bool> uploadFailed;
    std::optional<double> naturalWidth;
    std::optional<double> naturalHeight;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ImageData::id),
                          required("url", &ImageData::url),
                          required("name", &ImageData::name),
                          optional("uploaded", &ImageData::uploaded),
                          optional("uploadFailed", &ImageData::uploadFailed),
                          optional("naturalWidth", &ImageData::naturalWidth),
                          optional("naturalHeight", &ImageData::naturalHeight)};
    }

    bool operator==(const ImageData&) const;
};

// An image held in memory (not yet uploaded). It has no wire form of its own; two local images
// are the same image only when they hold the very same pixels object.
struct LocalImageData {
    std::string filename;
    SharedRGBAImage image;
    double naturalWidth = 0;
    double naturalHeight = 0;

    bool operator==(const LocalImageData&) const;
    void hashInto(Hasher& hasher) const;
};

// The image of image, embed and inline-code elements and of the image block. Read from an
// ImageData object or a bare URL string, always written as an object; a local image is written
// as a placeholder with empty url and name.
struct ImageElementValue {
    enum class Case { local, air };

    std::variant<LocalImageData, ImageData> storage;

    ImageElementValue() = default;
    ImageElementValue(LocalImageData local) : storage(std::move(local)) {}
    ImageElementValue(ImageData air) : storage(std::move(air)) {}

    Case kind() const noexcept { return static_cast<Case>(storage.index()); }
    const LocalImageData* local() const noexcept { return std::get_if<LocalImageData>(&storage); }
    const ImageData* air() const noexcept { return std::get_if<ImageData>(&storage); }

    bool operator==(const ImageElementValue&) const;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::ImageData);
NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::ImageElementValue);
