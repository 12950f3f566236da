#pragma once

// A guess at which Latin language a text is in, from its commonest short words ("der", "les",
// "del", "nie"): they survive a reading in the wrong Latin language mostly intact, since they
// seldom carry accents (and are looked up with their accents taken off), so a reading in English
// already tells German from Spanish, or Polish from Czech.

#include <string>
#include <vector>

namespace nuvlo::capture {

struct FunctionWords {
    // `codes` (Tesseract codes), those whose function words occur most often in `text` first;
    // ties, and codes the table does not know, keep their order.
    static std::vector<std::string> ranked(const std::string& text, const std::vector<std::string>& codes);
    // The language of the table `text`'s function words point to plainly: at least kLeastHits of
    // the words only it has, twice as many as the next language's; empty where none does (too
    // little text, code, names, or words of no language the table knows).
    static std::string plainLanguage(const std::string& text);
    // The one of `codes` whose function words occur most often in `text` (a line or two), the
    // first of them on a tie; empty where none occurs: such a line tells no language.
    static std::string likeliest(const std::string& text, const std::vector<std::string>& codes);

    // Whether `line` is a line of code (a call, an operator or a statement's end shows it, before
    // any comment): its identifiers are words of any language, or of none.
    static bool isCode(const std::string& line);
    // How many of `text`'s words are function words of `code`.
    static int hits(const std::string& text, const std::string& code);
    // The languages the table knows (Tesseract codes).
    static std::vector<std::string> languages();

    static constexpr int kLeastHits = 4;
};

}  // namespace nuvlo::capture
