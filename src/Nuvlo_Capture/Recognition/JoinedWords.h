#pragma once

// The words of a joined script (Hebrew, Arabic, Devanagari, Thai) in a line's reading, and how
// many of them carry Latin letters or digits as well ("กทว7", "%0ש8"): a language of another
// script makes such words up from shapes it does not know, where a line of its own script keeps
// its numbers and Latin words apart from its words.

#include <string>

namespace nuvlo::capture {

struct JoinedWords {
    int words = 0;
    int mixed = 0;

    static JoinedWords of(const std::string& text);
};

}  // namespace nuvlo::capture
