#include "OVWebRepositoryProvider/BodyText.h"

#include <boost/json/value.hpp>

#include <optional>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/JSONText.h"
#include "OVWebRepositoryProvider/PrettyJSON.h"

namespace orvane::web {

bool isValidUTF8(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t point;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points beyond Unicode are not UTF-8.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string utf8OrEmpty(std::string_view bytes) { return isValidUTF8(bytes) ? std::string(bytes) : std::string(); }

namespace {

// A body that is a JSON array or object (what a strict JSON reader accepts at the top level).
std::optional<boost::json::value> structuredJSON(std::string_view body) {
    try {
        auto value = nuvlo::core::coding::parseJSON(body);
        if (value.is_array() || value.is_object()) return value;
    } catch (const nuvlo::core::coding::DecodingError&) {
    }
    return std::nullopt;
}

}  // namespace

std::string jsonText(std::string_view body) {
    if (auto value = structuredJSON(body)) return utf8OrEmpty(nuvlo::core::coding::serializeJSON(*value));
    return utf8OrEmpty(body);
}

std::string prettyBodyText(std::string_view body) {
    if (auto value = structuredJSON(body)) return utf8OrEmpty(prettyJSON(*value));
    return utf8OrEmpty(body);
}

}  // namespace orvane::web
