/*
 * Reads a resource file whole and returns its text, or prints a message to standard error and
 * aborts, so a caller never sees a failure.
 */
#include "NuvloCore/Helpers/JSONResource.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "OrvaneEssentials/Bundle.h"

namespace nuvlo::core::detail {

void stopOnBrokenResource(const std::string& message) {
    std::fprintf(stderr, "OrvaneEssentials/Utils: Fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string readJSONResource(std::string_view name) {
    const auto path = orvane::essentials::resourcePath(name);
    if (!path) stopOnBrokenResource("Couldn't find " + std::string(name) + " in main bundle.");
    // Cleared so that an error left by an earlier call is not reported as the cause.
    errno = 0;
    std::ifstream input(*path, std::ios::binary);
    std::ostringstream contents;
    if (input) contents << input.rdbuf();
    // An empty file sets the fail bit on contents, not on input, so it comes back as empty text.
    if (!input || input.bad()) {
        const int error = errno;
        stopOnBrokenResource("Couldn't load " + std::string(name) + " from main bundle:\n" +
                             (error ? std::error_code(error, std::generic_category()).message()
                                    : std::string("The file could not be read.")));
    }
    return contents.str();
}

}  // namespace nuvlo::core::detail
