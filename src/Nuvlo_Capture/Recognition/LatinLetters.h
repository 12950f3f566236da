#pragma once

// A guess at which Latin language a text is in from its letters, where it holds too few of a
// language's commonest words to tell (labels, a table's cells, comments in code). Read in a
// language whose data is not its own (English, as a rule), a text loses its accents, or has them
// read as look-alikes, but keeps its plain letters: "ř ě ů" come out as "r e u", and Czech's
// clusters of consonants, French's "eu" and "-ent", Spanish's "-ción" as "-cion" stay. Each
// language's commonest letter triples, counted in its dictionary's words with their accents
// taken off, tell the languages apart well enough to name one where it is plainly likelier than
// every other, English among them.

#include <string>
#include <vector>

namespace nuvlo::capture {

struct LatinLetters {
    // The language (a Tesseract code) whose letter triples `text` has plainly more of than any
    // other language's the table knows: its words, as the installed languages read them, cost at
    // least kPlainGap tenths of a nat a triple less than the next language's. A language as near
    // as Slovak to Czech is no rival there: the two are told apart by the commonest words one has
    // and the other lacks, or else by whose letters are likelier. Empty where English
    // is the likeliest, where the commonest words the text holds (FunctionWords) are mostly
    // another language's, where no language is plainly likelier (code, names, numbers), or where
    // the text has fewer than kLeastTriples triples.
    static std::string plainLanguage(const std::string& text);
    // `codes`, those whose letter triples `text` has likeliest first, however close: what a few
    // function words every one of them has leave open. Ties, and codes the table does not know
    // (last), keep their order.
    static std::vector<std::string> ranked(const std::string& text, const std::vector<std::string>& codes);

    static constexpr int kLeastTriples = 40;
    static constexpr int kPlainGap = 4;
    // Another language's function words, more than the named language's and at least this many
    // or one in so many words, name none (one in a long text is a name or a misreading).
    static constexpr int kLeastOtherFunctionWords = 2;
    static constexpr int kWordsForOneFunctionWord = 25;
    // What a word with letters English does not write costs English, in tenths of a nat: such
    // words are a few in a thousand of an English text (borrowed ones: "café"), one in several of
    // a French or Czech one.
    static constexpr int kForeignWordInEnglish = 50;
};

}  // namespace nuvlo::capture
