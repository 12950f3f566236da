#pragma once

// Which Tesseract languages read a script, and which one a capture lacks: the scripts are named
// as Tesseract's orientation-and-script detection names them ("Latin", "Han", "Cyrillic", ...).

#include <string>
#include <vector>

namespace nuvlo::capture {

struct ScriptLanguages {
    // The Tesseract codes that read `script`, among `installed`, joined with '+', the best first;
    // `preferred` (the user's own languages, Tesseract codes) lead when they are of the script.
    // Empty when none is installed or the script is unknown.
    static std::string installedFor(const std::string& script, const std::vector<std::string>& installed,
                                    const std::vector<std::string>& preferred);
    // Whether some language of the table reads `script` (as the script detection names it).
    static bool isKnown(const std::string& script);
    // Every script the table knows.
    static std::vector<std::string> scripts();
    // The language whose data a text of `script` lacks (a Tesseract code), where none that reads
    // it is installed: the user's own language of the script where they have one, else the one
    // the text's letters point to (`read`: the text as the installed languages read it), else
    // the script's commonest. Latin text lacks a language only where its words, else its letters,
    // point plainly to one not installed. Empty where nothing is missing or the script is unknown.
    static std::string missingFor(const std::string& script, const std::string& read, const std::vector<std::string>& installed,
                                  const std::vector<std::string>& preferred);
    // The Latin language a text is plainly in: by its commonest words, else (labels, a table's
    // cells) by its letters; empty where neither names one.
    static std::string plainLatinLanguage(const std::string& read);
    // The Debian package of a language's data ("chi_sim" -> "tesseract-ocr-chi-sim").
    static std::string packageOf(const std::string& code);
};

}  // namespace nuvlo::capture
