#pragma once

// One capture's reading. Pinned languages read every line. Otherwise the user's own lay the page
// out and read a sample of it, which decides the page's script and language; the page is then
// read once in those, and only the lines read doubtfully are looked at again: in the Latin
// language their words point to, or in the script the detection names for them.

#include <QImage>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Nuvlo_Capture/Recognition/LineLayout.h"
#include "Nuvlo_Capture/Recognition/LineReading.h"
#include "Nuvlo_Capture/Recognition/SquareGlyphs.h"

namespace nuvlo::capture {

class RecognitionEngines;

class PageReading {
public:
    // Throws TextRecognitionError for an empty image.
    PageReading(std::shared_ptr<RecognitionEngines> engines, const QImage& image);

    // The page's text, a line of it a line, in reading order. Reads once: call once.
    std::string text();

private:
    // Lines of the page, by their index in `lines_`.
    using Lines = std::vector<std::size_t>;
    // Readings of lines, each with the line's box: they hold across a new layout that finds the
    // same line.
    using BoxedReadings = std::vector<std::pair<LineBox, LineReading>>;

    // The steps of a reading, in their order.
    void layOut();
    void readByScript();
    std::string scriptOfSample(const Lines& sample);
    Lines denseStrokeLines(const Lines& firstHalf) const;
    Lines secondHalfAndLikelyRest(const Lines& firstHalf, const Lines& secondHalf);
    void forgetReadAhead(const Lines& sample);
    std::string chooseLanguage(const std::string& script, const Lines& sample);
    std::string readInScript(const std::string& script, std::vector<std::string> candidates);
    // The page laid out in `languages`, of `script`.
    std::vector<LineBox> layoutInScript(const std::string& script, const std::string& languages);
    void readUnknownLatinAgain();
    void readUnsureInTheirScripts();
    void readUnsureInSampleJoinedScript();
    void readUnsureLatin(const Lines& which);
    Lines sureLinesOf(const Lines& which) const;
    bool mostlySquare(const Lines& which) const;
    BoxedReadings sureLatinOf(const Lines& sample) const;
    Lines settledLines() const;
    void keepSettled();
    void keepBetterOf(const BoxedReadings& held);
    void tryJoinedScripts(const Lines& unsure);
    Lines trySquareScripts(const Lines& largest, const std::map<std::size_t, SquareGlyphs::Measure>& square);
    std::map<std::size_t, SquareGlyphs::Measure> squareGlyphLines(const Lines& which) const;
    void readUnsureWithMoreRoom();

    // The engines each language list's lines are read on: those of its languages already loaded
    // (a new one only for its share of the lines), or one.
    enum class EnginesEach { AllLoaded, One };
    // Reading lines, and keeping each line's best reading.
    // `roomier`: each line is given more room around it than the layout leaves.
    std::vector<std::vector<LineReading>> readEach(const std::vector<std::string>& languageLists, const Lines& which,
                                                   EnginesEach engines = EnginesEach::AllLoaded, bool roomier = false);
    std::vector<LineReading> readFresh(const std::string& languages, const Lines& which, EnginesEach engines = EnginesEach::AllLoaded,
                                       bool roomier = false);
    void keep(const std::string& languages, const Lines& which, std::vector<LineReading> fresh, bool replace = false);
    // `which`, but for the lines read in `languages` already.
    void readLines(const std::string& languages, Lines which, bool replace = false);
    // The same, and `codes` counted among the languages the capture used.
    void readAgain(const std::string& codes, const Lines& which);
    void readInOtherLatin(const Lines& which);
    void readLabelsInPageLatin(const Lines& labels);
    std::vector<std::string> latinByLetters(const std::string& text) const;
    std::string latinTrial(const Lines& sample);

    // What the readings so far tell.
    std::string textOf(const Lines& which) const;
    Lines allLines() const;
    Lines unsureOf(const Lines& which) const;
    std::string latinLanguageOf(const std::string& text) const;
    bool unknownLatinWords(const Lines& which) const;
    bool ownScriptNotLatin(const Lines& sample) const;
    bool readsAsLatinWords(std::size_t i) const;
    bool isJoinedLanguage(const std::string& code) const;
    bool isLatinLanguages(const std::string& codes) const;
    std::string scriptOf(const Lines& which);
    // The boxes of the lines the script detection is shown for `which`, in the order shown.
    std::vector<std::array<int, 4>> detectionKey(const Lines& which) const;

    std::shared_ptr<RecognitionEngines> engines_;
    QImage gray_;
    // The languages the page is read in first: the pinned ones, or the one of the user's own that
    // reads first (all of them, unless they are all Latin).
    std::string primary_;
    // The pinned languages, or all the user's own: lines of the user's script that a page of
    // another holds are read in them.
    std::string own_;
    bool pinned_ = false;
    // The languages of every engine the reading used: theirs stay after the capture.
    std::set<std::string> engineLanguages_;
    std::vector<LineBox> lines_;
    // The page as the reader's languages laid it out first, before any headline split.
    std::vector<LineBox> readerLayout_;
    std::vector<LineReading> readings_;
    // The languages each line was read in already: a line is read once in each.
    std::vector<std::set<std::string>> readIn_;
    // The languages the capture was read in, joined with '+', as the recogniser reports them.
    std::string used_;
    // The script the sample named the page ("Latin" where it named none); empty where the page
    // was not read by its script (pinned languages, no lines).
    std::string pageScript_;
    // The page's language, as the sample decided it.
    std::string chosen_;
    // The sample is read surely in the user's languages in part, and holds lines of another
    // script: the page is read in that script's languages and the user's together.
    bool mixedScripts_ = false;
    // The lines of a page of mixed scripts that the user's languages read as Latin text, every
    // character of them surely, with their boxes: their reading stands, and the other script's
    // languages do not read them again.
    BoxedReadings settled_;
    // The script whose languages a trial chose among: its lines are not read again in the
    // languages the trial turned down.
    std::string trialScript_;
    // The page is read in the languages of the square script (Chinese characters, kana, Hangul)
    // its sample was named.
    bool squarePage_ = false;
    // The page's language is the one the Latin trial chose over the user's.
    bool latinTrialChose_ = false;
    // The joined script the sample's unsure lines were named, on a page read in Latin languages
    // (lines of it among code, a selection): the page's unsure lines are read in it first.
    std::string sampleJoinedScript_;
    // The installed Latin languages, the page's own first.
    std::vector<std::string> latin_;
    // The script the detection named for each stack of lines shown to it (their boxes, in the
    // order shown). The lines a page still reads unsurely once read in its language are often the
    // very lines its sample read unsurely (the names and symbols of a Latin page of code), and the
    // detection names the same stack alike every time: a look takes a few hundred milliseconds,
    // so a stack is shown to it once.
    std::map<std::vector<std::array<int, 4>>, std::string> detected_;
    // Lines beyond the sample read in the user's languages before the page's language was chosen.
    Lines readAhead_;
    // The text of Latin lines the page's languages read with words they do not know.
    std::string unknownLatin_;
};

}  // namespace nuvlo::capture
