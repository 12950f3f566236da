#pragma once

// Which installed Tesseract languages read a script: the scripts are named as Tesseract's
// orientation-and-script detection names them ("Latin", "Han", "Cyrillic", ...).

#include <string>
#include <vector>

namespace nuvlo::capture {

struct ScriptLanguages {
    // The Tesseract codes that read `script`, among `installed`, joined with '+', the best first;
    // `preferred` (the user's own languages, Tesseract codes) lead when they are of the script.
    // Empty when none is installed or the script is unknown.
    static std::string installedFor(const std::string& script, const std::vector<std::string>& installed,
                                    const std::vector<std::string>& preferred);
    // Every script the table knows.
    static std::vector<std::string> scripts();
    // The Debian package of the script's first language ("tesseract-ocr-chi-sim"); empty for an
    // unknown script.
    static std::string packageFor(const std::string& script);
};

}  // namespace nuvlo::capture
