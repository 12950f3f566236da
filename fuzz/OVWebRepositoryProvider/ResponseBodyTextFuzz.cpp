#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/BodyText.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the encoder's %XX escapes; anything else in the text is a fault of the encoder.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) std::abort();
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

}  // namespace

// Response bodies are outside input: the error-reason and log texts made of them must never
// fault and must be valid UTF-8. IDs from outside must always become exactly one path segment.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (!orvane::web::isValidUTF8(orvane::web::jsonText(body))) std::abort();
    if (!orvane::web::isValidUTF8(orvane::web::prettyBodyText(body))) std::abort();
    // The empty ID and the dot segments are refused as invalid URLs; every other ID is one segment.
    if (body.empty() || body == "." || body == "..") {
        try {
            (void)orvane::web::pathSegment(body);
            std::abort();
        } catch (const orvane::web::APIError&) {
        }
    } else {
        const std::string segment = orvane::web::pathSegment(body);
        if (segment.find_first_of("/?#") != std::string::npos) std::abort();
        if (percentDecoded(segment) != body) std::abort();
    }
    return 0;
}
