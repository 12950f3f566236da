#pragma once

// Syntax colouring of code blocks: GNU source-highlight's library splits the code into tokens
// by the language's rules; our dark theme turns each token kind into a character format.

#include <QString>

#include <optional>
#include <string>

#include "NuvloEditor/StyledText.h"

namespace nuvlo::editor {

class CodeHighlighter {
public:
    // The theme by name; false (and the theme unchanged) for a name it does not know. The one
    // theme is "paraiso-dark", which is also where a highlighter starts.
    bool setTheme(const std::string& name);

    // The code in the theme's font and colours. Without a language, or with one the library
    // does not know, the whole text takes the theme's plain colour. Nothing when the language's
    // rules cannot be read.
    std::optional<StyledText> highlight(const QString& code, const std::optional<std::string>& language) const;

    // The theme's code font and plain colour.
    static QFont codeFont();
    static QColor plainColor();
    // The format of one token kind ("keyword", "string", "comment", ...) in the theme.
    static QTextCharFormat formatOf(const std::string& tokenKind);

    // The language file the library uses for a language name ("cpp.lang"), or "" for none.
    static std::string languageFile(const std::string& language);
};

}  // namespace nuvlo::editor
