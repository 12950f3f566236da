/*
 * Moves the argument text out of argv: each string is copied first and only then zeroed, as both
 * use the same bytes.
 */
#include "Platform/LocalSocket/ProcessArguments.h"

#include <cstring>

namespace nuvlo::platform {

std::vector<std::string> takeProcessArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        arguments.emplace_back(argv[i]);
        std::memset(argv[i], 0, std::strlen(argv[i]));
    }
    return arguments;
}

}  // namespace nuvlo::platform
