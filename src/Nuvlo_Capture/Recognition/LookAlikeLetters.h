#pragma once

// Latin and Cyrillic share letters drawn alike ("M" and "М", "o" and "о"). An engine of both
// scripts' languages picks either for a word made only of such letters, and the one whose language
// comes first wins: "12,5 MB" on a German line beside a Russian one came out as Cyrillic "МВ",
// which looks right and is another text (search, copy and links miss it). On a line plainly in one
// of the two scripts, such a word is that script's.

#include <string>

namespace nuvlo::capture {

struct LookAlikeLetters {
    // `line` with each word made only of letters that have a look-alike in the other script
    // written in the script of the line's other words, where those are plainly of one script (at
    // least kLeastPlainLetters letters of it, none of the other): such a word has nothing of its
    // own to tell its script by. Words with a letter of their own script, and lines of both
    // scripts' words, stay as read.
    static std::string settle(const std::string& line);

    static constexpr int kLeastPlainLetters = 3;
};

}  // namespace nuvlo::capture
