#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NuvloRuntime/Redaction.h"

// Log text is outside input: whatever it holds, redaction must finish without a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)nuvlo::runtime::redactText(text);
    (void)nuvlo::runtime::redactURL(text);
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        (void)nuvlo::runtime::redactHeader(text.substr(0, colon), text.substr(colon + 1));
    }
    return 0;
}
