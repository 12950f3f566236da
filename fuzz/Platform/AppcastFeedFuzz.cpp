// Update feeds from the update host, read with expat: any input ends in a feed or a typed error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/UpdateError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto feed = nuvlo::platform::AppcastFeed::parse(text);
        if (const auto version = nuvlo::platform::VersionNumber::parse("1.0")) (void)feed.updateNewerThan(*version);
    } catch (const nuvlo::platform::UpdateError&) {
    }
    (void)nuvlo::platform::VersionNumber::parse(text);
    return 0;
}
