#include "Nuvlo_Capture/Recognition/PageReading.h"

#include <QScopeGuard>
#include <QString>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>

#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/LanguageCodes.h"
#include "Nuvlo_Capture/Recognition/LatinLetters.h"
#include "Nuvlo_Capture/Recognition/LookAlikeLetters.h"
#include "Nuvlo_Capture/Recognition/RecognitionEngines.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"
#include "Nuvlo_Capture/Recognition/SquareGlyphs.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"

namespace nuvlo::capture {

namespace {

// A page with more than one word in this many missing from its languages' dictionaries is read
// again in other languages, where its words are missing.
constexpr int kFewMisses = 10;
// The lines a page's script and language are decided on: the widest, spread over the page.
constexpr std::size_t kSampleLines = 6;
// More lines the script detection may see when the sample alone leaves the script open.
constexpr std::size_t kMoreDetectionLines = 10;
// Lines read in each candidate language where a script has several installed.
constexpr std::size_t kTrialLines = 3;
constexpr std::size_t kTrialLanguages = 3;
// A Latin page read unsurely, whose commonest words tell no language, is tried in the other
// installed Latin languages on this many of its lines (those with most words the dictionaries
// lack), where they read at least this many Latin words.
constexpr std::size_t kLatinTrialLines = 2;
constexpr int kLeastTrialWords = 4;
// How much better (in score points a line) another Latin language must read those lines than the
// user's own to be chosen: a close call is noise, and keeps the user's.
constexpr int kPlainlyBetter = 8;
// Rounds of script detection over the lines still read unsurely (each round names one script).
constexpr int kDetectionRounds = 3;
// Joined scripts the detection seldom names from a line or two: tried on at most this many of the
// largest lines it leaves unnamed.
constexpr std::size_t kJoinedScriptLines = 3;
// Loading an engine costs about as much as reading one or two lines, for each of its languages: a
// reading loads another engine only for this many lines each of its languages, and otherwise
// waits for the engines it has.
constexpr std::size_t kLinesPerNewEngine = 2;
// Where more of the page's ink than this lies in no line its layout found, text of a script that
// layout cannot find (Devanagari) is likely left out: on screens of text, a percent or less of the
// ink lies outside the lines, and on a page of small Devanagari words two thirds.
constexpr double kMostInkOutsideLines = 0.25;
// Tesseract's layout looks for tables among a page's text pieces, weighing them pair by pair: on a
// table of many cells that search cost three to ten times the rest of the layout, on the one
// thread the reading waits for (1.0 of 1.4 s on a dense Ukrainian table of 164 cells, 1.8 of 2.3 s
// on a Korean one of 200, 3.6 of 3.9 s on a Spanish one of 11 px), and our reading takes a
// table's cells as lines either way. On a
// page of fewer pieces (documents and code up to 120 lines) it costs a tenth of the layout or
// less, and it stays: laid out without it, a few lines there come out a little otherwise (a
// sparse page of Hebrew code lost a line's last characters, and a dense English page read a few
// lines unsurely that sent it to Cyrillic engines, 50 MiB more at its peak).
constexpr int kMostRunsForTableSearch = 150;
// Scripts whose letters join into shapes the script detection seldom names at screen sizes, and
// which no installed Latin, Cyrillic or Han language reads surely: a page or line read unsurely
// and not named is tried in each.
constexpr const char* kJoinedScripts[] = {"Arabic", "Devanagari", "Hebrew", "Thai"};
bool isJoinedScript(const std::string& script) {
    return std::find(std::begin(kJoinedScripts), std::end(kJoinedScripts), script) != std::end(kJoinedScripts);
}
// The scripts the detection names for Chinese characters, kana and Hangul.
constexpr const char* kSquareScripts[] = {"Han", "Japanese", "Korean", "Hangul", "Hiragana", "Katakana"};
bool isSquareScript(const std::string& script) {
    return std::find(std::begin(kSquareScripts), std::end(kSquareScripts), script) != std::end(kSquareScripts);
}
// Scripts whose languages' data lays a page out line for line as the user's languages do (no
// settings of their own for the layout, written left to right, no Chinese characters): the page's
// first layout stands for them. Laying a page out again costs as much as reading a few of its
// lines, on a dense table more than half a second, before any line is read.
constexpr const char* kLaidOutAsLatin[] = {"Cyrillic", "Greek", "Thai"};
// Scripts whose languages' data lays a page out line for line as Latin languages do, but whose
// page stands laid out as they found it (a Korean page is not split at headlines it does not
// have): the Latin reader's first layout stands for theirs, and a dense Korean table (over a
// second's layout at 11 px) is not laid out twice.
constexpr const char* kLaidOutAsLatinUnsplit[] = {"Korean", "Hangul"};

// Whether a reading holds digits and no letters: a line of figures, whose digits, as tall as the
// line, pass for square glyphs now and then.
bool onlyDigits(const std::string& text) {
    bool digits = false;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        if (QChar::isLetter(c)) return false;
        digits = digits || QChar::isDigit(c);
    }
    return digits;
}

// Whether the '+'-joined `a` and `b` list the same languages, in whatever order.
bool sameLanguages(const std::string& a, const std::string& b) {
    std::vector<std::string> first = LanguageCodes::split(a), second = LanguageCodes::split(b);
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

// Latin letters a line read surely must hold to count as a line of Latin words (a name, a line of
// code), not of figures and signs.
constexpr int kLeastLatinLetters = 3;
int latinLetters(const std::string& text) {
    int latin = 0;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) latin += QChar::script(c) == QChar::Script_Latin ? 1 : 0;
    return latin;
}

// The script of a reading of square glyphs, by its characters: Hangul is Korean, kana Japanese,
// and Chinese characters alone Chinese, whichever model read them (the Japanese one reads small
// traditional characters more surely than the Chinese ones now and then).
std::string squareScriptOf(const std::string& text) {
    bool kana = false;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Hangul) return "Korean";
        kana = kana || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
    }
    return kana ? "Japanese" : "Han";
}
}  // namespace

PageReading::PageReading(std::shared_ptr<RecognitionEngines> engines, const QImage& image) : engines_(std::move(engines)) {
    if (image.isNull()) throw TextRecognitionError("text recognition was given an empty image");
    gray_ = image.convertToFormat(QImage::Format_Grayscale8);
    {
        std::lock_guard lock(engines_->mutex);
        primary_ = engines_->pinned;
    }
    pinned_ = !primary_.empty();
    own_ = pinned_ ? primary_ : engines_->own;
    if (!pinned_) primary_ = engines_->reader;
    engineLanguages_ = {primary_};
    used_ = primary_;
}

std::string PageReading::text() {
    layOut();
    if (lines_.empty()) {
        engines_->finishCapture(engineLanguages_);
        return {};
    }
    if (pinned_) {
        readLines(primary_, allLines());
    } else {
        readByScript();
    }
    engines_->finishCapture(engineLanguages_, pageScript_);
    {
        std::lock_guard lock(engines_->mutex);
        engines_->inUse = used_;
    }

    std::string joined;
    for (const auto& reading : readings_) {
        if (reading.text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += LookAlikeLetters::settle(reading.text);
    }
    return joined;
}

void PageReading::layOut() {
    const bool findTables = LineLayout::inkRuns(gray_) <= kMostRunsForTableSearch;
    lines_ = engines_->layoutIn(gray_, primary_, false, false, findTables);
    readerLayout_ = lines_;
    // Devanagari words at screen sizes are one shape each under their headline, which the layout
    // of other scripts' languages takes for noise and leaves out of every line: where much of the
    // page's ink is in no line, the page is laid out again with the headlines split, and that
    // layout stands where it finds more lines. (Split always, Chinese and Japanese lines came
    // out cut.)
    if (!pinned_ && LineLayout::inkOutside(gray_, lines_) > kMostInkOutsideLines) {
        std::vector<LineBox> split = engines_->layoutIn(gray_, primary_, false, true, findTables);
        if (split.size() > lines_.size()) lines_ = std::move(split);
    }
    readings_.assign(lines_.size(), LineReading{});
    readIn_.assign(lines_.size(), {});
}

// The pinned languages read every line. Otherwise the user's own lay the page out and read a
// sample of it, which decides the page's script and language; the page is then read once in
// those, and only the lines read doubtfully are looked at again.
void PageReading::readByScript() {
    // The page's script and language, from a sample of its widest lines.
    const Lines sample = LineLayout::spreadWidest(lines_, kSampleLines);
    const std::string script = scriptOfSample(sample);
    pageScript_ = script.empty() ? "Latin" : script;
    engines_->leaveOtherScripts(pageScript_, engineLanguages_);
    const BoxedReadings ownLatin = mixedScripts_ ? sureLatinOf(sample) : BoxedReadings{};
    for (const auto& [box, reading] : ownLatin) {
        if (reading.everyCharacterSure()) settled_.emplace_back(box, reading);
    }
    // Lines of square glyphs among the sample's unsure lines of a page whose other script is not
    // a square one (the Chinese line of a selection of German, Russian and Chinese lines) read
    // unsurely in that script's languages too, and are then shown to the script detection alone,
    // for as long as reading the page's other lines takes: the detection looks at them while
    // those are read, on an engine of its own.
    std::string squareScript;
    std::exception_ptr squareFailure;
    QFuture<void> squareDetection;
    const auto awaitSquare = qScopeGuard([&] { squareDetection.waitForFinished(); });
    Lines squareUnsure;
    if (mixedScripts_ && !isSquareScript(script)) {
        for (const std::size_t i : unsureOf(sample)) {
            if (SquareGlyphs::inLine(gray_, lines_[i])) squareUnsure.push_back(i);
        }
    }
    const auto squareBoxes = detectionKey(squareUnsure);
    const bool lookingAtSquare =
        !squareUnsure.empty() && !detected_.contains(squareBoxes) && LanguageCodes::isInstalled(engines_->installed, RecognitionEngines::kScriptDetection);
    if (lookingAtSquare) {
        const Lines shown = LineLayout::repeatedForDetection(squareUnsure);
        squareDetection = QtConcurrent::run(&engines_->pool, [&, stack = LineLayout::stacked(gray_, lines_, shown),
                                                              height = LineLayout::meanHeight(lines_, shown)] {
            try {
                squareScript = engines_->detectScript(stack, height);
            } catch (...) {
                squareFailure = std::current_exception();
            }
        });
    }
    chosen_ = chooseLanguage(script, sampleJoinedScript_.empty() ? sample : sureLinesOf(sample));
    if (chosen_ != primary_) forgetReadAhead(sample);
    keepSettled();
    // The page read once, in its language.
    readLines(chosen_, allLines(), chosen_ != primary_);
    keepBetterOf(ownLatin);
    if (lookingAtSquare) {
        squareDetection.waitForFinished();
        if (squareFailure) std::rethrow_exception(squareFailure);
        engineLanguages_.insert(RecognitionEngines::kScriptDetection);
        detected_.emplace(squareBoxes, squareScript);
    }
    for (const auto& code : LanguageCodes::split(chosen_)) {
        if (!LanguageCodes::isListed(used_, code)) used_ += "+" + code;
    }

    // Lines whose words the dictionaries lack, where the page has many: a line whose function
    // words are another installed Latin language's is read again in that language.
    latin_ = LanguageCodes::split(ScriptLanguages::installedFor("Latin", engines_->installed, engines_->preferred));
    std::erase_if(latin_, [&](const std::string& code) { return LanguageCodes::isListed(chosen_, code); });
    const std::vector<std::string> chosenCodes = LanguageCodes::split(chosen_);
    latin_.insert(latin_.begin(), chosenCodes.begin(), chosenCodes.end());
    readUnknownLatinAgain();
    readUnsureInSampleJoinedScript();
    readUnsureInTheirScripts();
    readUnsureWithMoreRoom();
    // Latin lines of a language without data read as some installed Latin language reads them:
    // their commonest words tell the language.
    engines_->reportMissing(ScriptLanguages::missingFor("Latin", unknownLatin_, engines_->installed, engines_->preferred));
}

// Half the sample first: a page of another script reads slowly in the user's languages (into
// many small wrong letters), and half of it tells already that it is one.
std::string PageReading::scriptOfSample(const Lines& sample) {
    Lines firstHalf, secondHalf;
    for (std::size_t k = 0; k < sample.size(); ++k) (k % 2 == 0 ? firstHalf : secondHalf).push_back(sample[k]);
    Lines shown = sample;
    for (const std::size_t i : LineLayout::spreadWidest(lines_, kMoreDetectionLines, sample)) shown.push_back(i);
    std::string script;
    // A first half mostly of square glyphs, on a desktop of Latin languages, is named by the
    // detection before those lines are read: read in the user's languages, a dense Chinese line
    // comes out as many small wrong letters, slowly, and its reading would only have said it is
    // not theirs. Where the detection names a square script, those lines are not read in the
    // user's languages; the first half's other lines are, and tell whether Latin lines mix with
    // that script's. Otherwise the sample goes on as any other.
    bool detected = false;
    Lines toRead = firstHalf;
    if (const Lines dense = denseStrokeLines(firstHalf); dense.size() * 2 > firstHalf.size()) {
        script = scriptOf(shown);
        detected = true;
        if (isSquareScript(script)) std::erase_if(toRead, [&](std::size_t i) { return std::find(dense.begin(), dense.end(), i) != dense.end(); });
    }
    readLines(primary_, toRead);
    const bool firstUnsure = unsureOf(firstHalf).size() * 2 > firstHalf.size();
    if (!firstUnsure) script.clear();
    if (firstUnsure) {
        if (!detected) script = scriptOf(shown);
        // Lines of Latin words the user's languages read surely beside those they do not (code
        // among comments and strings in another script, where the widest lines are the
        // comments): the page mixes the two, and is read in the script's languages and the
        // user's together. Read in the other script's alone, its code came out in look-alike
        // letters, surely enough that no later step read it again.
        const bool latinLinesToo = std::any_of(firstHalf.begin(), firstHalf.end(), [&](std::size_t i) {
            return !readings_[i].unsureShapes() && latinLetters(readings_[i].text) >= kLeastLatinLetters && readings_[i].mostlyLatin();
        });
        const bool joined = isJoinedScript(script);
        if (latinLinesToo && !script.empty() && script != "Latin" && ScriptLanguages::isKnown(script) && !joined) mixedScripts_ = true;
    }
    if (unsureOf(firstHalf).size() == firstHalf.size() && (script.empty() || script == "Latin")) {
        // Read unsurely throughout, and named Latin or nothing: at 13 px the detection counts the
        // strokes of Chinese characters as Latin letters now and then (a dark chat in traditional
        // Chinese came out Latin, surely, and was read in English as capitals). Where most of the
        // lines are square glyphs, the square scripts' commonest languages read them, and the one
        // that fills them with its characters names the page's script by what it reads there.
        const std::map<std::size_t, SquareGlyphs::Measure> square = squareGlyphLines(firstHalf);
        Lines squareLines;
        for (const std::size_t i : firstHalf) {
            if (square.contains(i)) squareLines.push_back(i);
        }
        if (squareLines.size() * 2 > firstHalf.size()) {
            if (const Lines taken = trySquareScripts(squareLines, square); !taken.empty()) script = squareScriptOf(textOf(taken));
        }
    }
    if (unsureOf(firstHalf).size() == firstHalf.size() && !ScriptLanguages::isKnown(script)) {
        // Read unsurely throughout and not named (or named as a script no language here
        // reads, as small Devanagari is named Bengali): each joined script's commonest
        // language reads the sample, one engine each, and the one that reads most of it
        // surely names the page's script. (A sample some of which the user's languages read
        // surely is a page of mixed scripts, whose lines are looked at one script at a time.)
        // The scripts are read side by side, each on an engine of its own.
        std::vector<std::string> joinedScripts, joinedCodes;
        for (const char* joined : kJoinedScripts) {
            const std::string codes = ScriptLanguages::installedFor(joined, engines_->installed, engines_->preferred);
            if (codes.empty()) continue;
            joinedScripts.push_back(joined);
            joinedCodes.push_back(LanguageCodes::split(codes).front());
        }
        const std::vector<std::vector<LineReading>> joinedReadings = readEach(joinedCodes, firstHalf, EnginesEach::One);
        std::string named;
        int best = -1000;
        for (std::size_t j = 0; j < joinedScripts.size(); ++j) {
            int score = 0, sure = 0;
            for (const auto& reading : joinedReadings[j]) {
                score += reading.score();
                sure += reading.unsureShapes() ? 0 : 1;
            }
            if (sure * 2 > static_cast<int>(firstHalf.size()) && score > best) {
                best = score;
                named = joinedScripts[j];
            }
        }
        if (!named.empty()) script = named;
    }
    if (script.empty() || script == "Latin") {
        readLines(primary_, secondHalfAndLikelyRest(firstHalf, secondHalf));
        // Read surely in most of its lines, the sample may still hold a few of another script
        // (comments and strings among code, a selection of two scripts). Such a page is read in
        // that script's languages and the user's together: the lines of both scripts mix on it
        // (a string in the other script on a line of code), and the user's languages alone read
        // many such lines surely as garbage that no later step looks at again.
        // A line read unsurely that holds function words of the Latin language the sample's words
        // name plainly is that language's, its letters accented as the user's are not (Turkish
        // read in English): the detection, shown a line or two of such letters, names a script
        // that is not on the page (Greek), whose languages would then read the whole page.
        const std::string plainLatin = FunctionWords::plainLanguage(textOf(sample));
        Lines otherShapes;
        for (const std::size_t i : sample) {
            if (readings_[i].confidence >= LineReading::kSureLine) continue;
            if (!plainLatin.empty() && FunctionWords::hits(readings_[i].text, plainLatin) > 0) continue;
            otherShapes.push_back(i);
        }
        if (!otherShapes.empty() && otherShapes.size() < sample.size()) {
            const std::string other = scriptOf(otherShapes);
            // (A joined script's lines are read with the user's languages together where they
            // are found, one at a time: its languages lay a page of code out right to left.)
            const bool joined = isJoinedScript(other);
            if (joined) sampleJoinedScript_ = other;
            if (!other.empty() && other != "Latin" && ScriptLanguages::isKnown(other) && !joined) {
                mixedScripts_ = true;
                script = other;
            }
        }
    }
    return script;
}

// The lines of `firstHalf` whose strokes are as dense as square glyphs', on a page read first in
// Latin languages alone (whose readings of such lines tell nothing the detection does not).
PageReading::Lines PageReading::denseStrokeLines(const Lines& firstHalf) const {
    if (!isLatinLanguages(primary_)) return {};
    Lines dense;
    for (const std::size_t i : firstHalf) {
        if (SquareGlyphs::denseStrokes(SquareGlyphs::of(gray_, lines_[i]))) dense.push_back(i);
    }
    return dense;
}

// The lines read after the sample's first half in the user's languages: its second half, and,
// where the first half reads surely and its words are the user's, the rest of the page with it.
// Such a page is all but always read in the languages it was sampled in, and each half of the
// sample takes as long as its widest line with the other engines idle: read together, the page's
// lines fill every engine from the start.
PageReading::Lines PageReading::secondHalfAndLikelyRest(const Lines& firstHalf, const Lines& secondHalf) {
    const bool sure = std::none_of(firstHalf.begin(), firstHalf.end(), [&](std::size_t i) { return readings_[i].unsureShapes(); });
    if (!sure || unknownLatinWords(firstHalf) || latinLanguageOf(textOf(firstHalf)) != primary_) return secondHalf;
    readAhead_ = allLines();
    return readAhead_;
}

// Should the whole sample choose another language after all, the lines read ahead are read in
// that one as they are on any other page: the readings ahead are forgotten, so that none of them
// keeps a later step from reading its line in the user's languages again.
void PageReading::forgetReadAhead(const Lines& sample) {
    for (const std::size_t i : readAhead_) {
        if (std::find(sample.begin(), sample.end(), i) != sample.end()) continue;
        readings_[i] = LineReading{};
        readIn_[i].clear();
    }
    readAhead_.clear();
}

std::string PageReading::chooseLanguage(const std::string& script, const Lines& sample) {
    const std::string sampleText = textOf(sample);
    const std::string scriptCodes =
        script.empty() || script == "Latin" ? std::string() : ScriptLanguages::installedFor(script, engines_->installed, engines_->preferred);
    if (!script.empty() && script != "Latin" && scriptCodes.empty()) {
        engines_->reportMissing(ScriptLanguages::missingFor(script, sampleText, engines_->installed, engines_->preferred));
        return primary_;
    }
    if (!scriptCodes.empty() && !LanguageCodes::isListed(primary_, LanguageCodes::split(scriptCodes).front())) {
        std::vector<std::string> candidates = LanguageCodes::split(scriptCodes);
        if (mixedScripts_) {
            for (auto& code : candidates) code += "+" + own_;
        }
        return readInScript(script, candidates);
    }
    // A page of the user's script with lines of another: its Latin words are the user's own (code,
    // names), however many of another language's commonest words they hold.
    // (The reader holds the same languages, the desktop's first: the sample's lines, read in it
    // already, are not read again.)
    if (mixedScripts_) return sameLanguages(own_, primary_) ? primary_ : own_;
    // A page the user's languages read surely in their script that is not Latin (Hebrew on a
    // Hebrew desktop) with a line or two of Latin words: those lines' commonest words name a Latin
    // language, which must not read the page (English read the Hebrew lines as Latin garbage, and
    // the Latin words among them were then read in Hebrew alone, "MB" as "8!\").
    if (ownScriptNotLatin(sample)) return primary_;
    // A Latin page whose words the user's languages do not know, and whose lines (labels, names,
    // a table) name no language plainly by their commonest words: a function word or two (Czech
    // and Portuguese both write "o", "do", "na") tell too little to read the page in their
    // language unseen, whose data may lack the page's letters. The lines that miss most are read
    // in each installed Latin language, the likeliest first, and one that reads them plainly
    // better than the user's names the page's language.
    if (unknownLatinWords(sample) && FunctionWords::plainLanguage(sampleText).empty()) return latinTrial(sample);
    const std::string language = latinLanguageOf(sampleText);
    if (!language.empty()) {
        // A Latin page: its commonest words name its language, which alone reads it (one of the
        // user's own too: an engine of two reads a line that has a word its first language does
        // not know twice).
        if (LanguageCodes::isInstalled(engines_->installed, language)) return language;
        engines_->reportMissing(language);
        return primary_;
    }
    return primary_;
}

std::string PageReading::readInScript(const std::string& script, std::vector<std::string> candidates) {
    std::string chosen = candidates.front();
    // The trial's lines and their readings in the language it chose.
    std::vector<std::pair<LineBox, LineReading>> chosenTrial;
    // The page laid out again as its script is laid out, where its languages lay it out otherwise:
    // the user's languages leave the punctuation and line ends of Chinese and Japanese out of
    // their lines. The layout in the script's commonest language runs while the trial reads (it
    // takes one engine, for as long as reading a few lines takes, before the page can be read);
    // it stands where the trial chooses that language.
    const bool laidOutAgain = std::find(std::begin(kLaidOutAsLatin), std::end(kLaidOutAsLatin), script) == std::end(kLaidOutAsLatin);
    // On a thread of the engines' own, which reads lines once the layout is done.
    std::vector<LineBox> commonest;
    std::exception_ptr commonestFailure;
    QFuture<void> commonestLayout;
    const auto awaitCommonest = qScopeGuard([&] { commonestLayout.waitForFinished(); });
    const bool overlapped = laidOutAgain && candidates.size() > 1;
    if (overlapped) {
        commonestLayout = QtConcurrent::run(&engines_->pool, [&, languages = candidates.front()] {
            try {
                commonest = engines_->layoutIn(gray_, languages);
            } catch (...) {
                commonestFailure = std::current_exception();
            }
        });
    }
    // Several languages of the script: a few lines read in each tell which one the page
    // is in.
    if (candidates.size() > 1) {
        if (candidates.size() > kTrialLanguages) candidates.resize(kTrialLanguages);
        const Lines trial = LineLayout::spreadWidest(lines_, kTrialLines, settledLines());
        int best = -1000;
        std::size_t bestIndex = 0;
        // Chinese is read in all its languages, at once; other scripts' one at a time, as
        // the first may leave the others out. One engine a language: the trial's three lines
        // read while another engine lays the page out again, which takes as long. A second
        // Chinese engine made for them held 45 MiB to the end of the capture and beyond (the
        // losing language's stays idle for the next capture's trial), at the page's reading,
        // where the capture's memory peaks; and more of them, taken beside the layout's, went
        // past the engines' memory bound, which then dropped engines of the page's own
        // language, the user's and the script detection's, to be made again at every capture
        // (half its CPU, on a dense traditional Chinese chat).
        std::vector<std::vector<LineReading>> trialReadings;
        if (script == "Han") trialReadings = readEach(candidates, trial, EnginesEach::One);
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const std::string& code = candidates[c];
            if (script != "Han") trialReadings.push_back(readFresh(code, trial));
            int score = 0, unsure = 0;
            for (const auto& reading : trialReadings[c]) {
                score += reading.score();
                unsure += reading.unsureShapes() ? 1 : 0;
            }
            // Chinese: the reading surer where the two differ wins; the scores only where
            // they read every character alike.
            bool better = score > best;
            if (script == "Han" && c > 0) {
                const auto [held, challenger] = LineReading::confidenceWhereDiffering(trialReadings[bestIndex], trialReadings[c]);
                if (held >= 0 || challenger >= 0) better = challenger > held;
            }
            if (c == 0 || better) {
                best = score;
                bestIndex = c;
                chosen = code;
                chosenTrial.clear();
                for (std::size_t k = 0; k < trial.size(); ++k) chosenTrial.emplace_back(lines_[trial[k]], trialReadings[c][k]);
            }
            // The script's commonest language reads the page surely: it is the one. Not so
            // for Chinese: simplified reads traditional characters surely, as their
            // simplified forms, and the reverse.
            if (script != "Han" && unsure * 2 < static_cast<int>(trial.size())) break;
        }
        trialScript_ = script;
    }
    squarePage_ = isSquareScript(script);
    if (laidOutAgain) {
        commonestLayout.waitForFinished();
        if (commonestFailure) std::rethrow_exception(commonestFailure);
        std::vector<LineBox> relaid = overlapped && chosen == candidates.front() ? std::move(commonest) : layoutInScript(script, chosen);
        // A layout that leaves much of the ink the first one read out of every line loses text
        // (a table of small Devanagari words named Japanese: the Japanese layout took most of its
        // cells for noise): the first layout stands, and its lines are read in the script's
        // languages all the same. A line read badly is there to be read again; a line left out
        // is lost.
        const double relaidOutside = LineLayout::inkOutside(gray_, relaid);
        if (relaidOutside <= kMostInkOutsideLines || relaidOutside <= LineLayout::inkOutside(gray_, lines_)) lines_ = std::move(relaid);
    }
    engineLanguages_.insert(chosen);
    readings_.assign(lines_.size(), LineReading{});
    readIn_.assign(lines_.size(), {});
    // A line the new layout finds as the trial read it is not read again.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        for (const auto& [box, reading] : chosenTrial) {
            if (box != lines_[i]) continue;
            readings_[i] = reading;
            readIn_[i].insert(chosen);
            break;
        }
    }
    return chosen;
}

std::vector<LineBox> PageReading::layoutInScript(const std::string& script, const std::string& languages) {
    const bool asLatin = std::find(std::begin(kLaidOutAsLatinUnsplit), std::end(kLaidOutAsLatinUnsplit), script) != std::end(kLaidOutAsLatinUnsplit);
    if (asLatin && isLatinLanguages(primary_)) return readerLayout_;
    return engines_->layoutIn(gray_, languages);
}

void PageReading::readAgain(const std::string& codes, const Lines& which) {
    if (codes.empty() || which.empty()) return;
    readLines(codes, which);
    for (const auto& code : LanguageCodes::split(codes)) {
        if (!LanguageCodes::isListed(used_, code)) used_ += "+" + code;
    }
}

// Reads `which` again in the Latin language their function words point to, where it is not one
// the page is read in; lines without one (a label, a line of code) tell no language: on a page
// whose words (or, without function words, letters) point plainly to one of its languages a
// label is that language's (or, where other lines of it are read in another Latin language, the
// one of those its letters are likelier in), and a line of
// code the user's (English reads the operators the page's language reads as digits), read again
// in the user's languages the page is not read in; otherwise the other Latin languages the page's
// words point to most read them together, each word in the one that reads it best.
void PageReading::readInOtherLatin(const Lines& which) {
    std::map<std::string, Lines> byLanguage;
    Lines untold;
    for (const std::size_t i : which) {
        const std::string likeliest = FunctionWords::likeliest(readings_[i].text, latinByLetters(readings_[i].text));
        if (likeliest.empty()) untold.push_back(i);
        if (!likeliest.empty() && !LanguageCodes::isListed(chosen_, likeliest)) byLanguage[likeliest].push_back(i);
    }
    for (const auto& [code, group] : byLanguage) readAgain(code, group);
    if (untold.empty()) return;
    const std::string page = textOf(allLines());
    std::vector<std::string> others;
    // A language the Latin trial chose read the page's lines plainly better than the user's: the
    // page is in it as plainly as in one its words name.
    const std::string plain = latinTrialChose_ ? chosen_ : ScriptLanguages::plainLatinLanguage(page);
    if (!plain.empty() && LanguageCodes::isListed(chosen_, plain)) {
        Lines code, labels;
        for (const std::size_t i : untold) (FunctionWords::isCode(readings_[i].text) ? code : labels).push_back(i);
        for (const auto& own : LanguageCodes::split(own_)) {
            if (!LanguageCodes::isListed(chosen_, own) && isLatinLanguages(own)) others.push_back(own);
        }
        if (!others.empty()) readAgain(LanguageCodes::join(others), code);
        readLabelsInPageLatin(labels);
        return;
    }
    for (const auto& code : latin_) {
        if (!LanguageCodes::isListed(chosen_, code)) others.push_back(code);
    }
    if (!others.empty()) {
        // The page's letters order those its words leave tied only where they point away from
        // the page's own languages: a Czech page's point to Slovak next, whose data reads Czech
        // labels no better, and to Spanish on a page read in Japanese and English that holds
        // Spanish lines.
        if (const auto byLetters = LatinLetters::ranked(page, latin_); !byLetters.empty() && !LanguageCodes::isListed(chosen_, byLetters.front())) {
            others = LatinLetters::ranked(page, others);
        }
        others = FunctionWords::ranked(page, others);
        if (others.size() > kTrialLanguages) others.resize(kTrialLanguages);
        readAgain(LanguageCodes::join(others), untold);
    }
}

// A page plainly in its language may hold lines of another Latin language too (a selection of
// several languages' lines): a label on it is in the one its letters are likelier in, of the
// page's languages and the Latin languages other lines of it read surely in by their function
// words. Read in the page's language, a Vietnamese label loses every mark and still reads surely
// enough to be taken for that language's; its letters ("-nh", "ng") tell it. The better reading
// stays.
void PageReading::readLabelsInPageLatin(const Lines& labels) {
    std::vector<std::string> candidates;
    for (const auto& code : LanguageCodes::split(chosen_)) {
        if (isLatinLanguages(code)) candidates.push_back(code);
    }
    const std::size_t own = candidates.size();
    for (const LineReading& reading : readings_) {
        if (reading.unsureShapes() || LanguageCodes::isListed(chosen_, reading.languages) || !isLatinLanguages(reading.languages)) continue;
        if (std::find(candidates.begin(), candidates.end(), reading.languages) == candidates.end()) candidates.push_back(reading.languages);
    }
    if (candidates.size() == own) return;
    std::map<std::string, Lines> byLetters;
    for (const std::size_t i : labels) {
        const std::string likeliest = LatinLetters::ranked(readings_[i].text, candidates).front();
        if (!LanguageCodes::isListed(chosen_, likeliest)) byLetters[likeliest].push_back(i);
    }
    for (const auto& [code, group] : byLetters) readAgain(code, group);
}

// `latin_`, the page's own languages first (a tie keeps the line in them), the others as likely as
// `text`'s letters make them: a line's few function words are often shared by several languages
// ("se", "con", "una"), and its letters tell which of those it is in.
std::vector<std::string> PageReading::latinByLetters(const std::string& text) const {
    std::vector<std::string> ordered, others;
    for (const auto& code : latin_) (LanguageCodes::isListed(chosen_, code) ? ordered : others).push_back(code);
    for (auto& code : LatinLetters::ranked(text, others)) ordered.push_back(std::move(code));
    return ordered;
}

// Lines whose words the dictionaries lack, where the page has many: a line whose function words
// are another installed Latin language's is read again in that language.
void PageReading::readUnknownLatinAgain() {
    int words = 0, misses = 0;
    for (const auto& reading : readings_) {
        words += reading.words;
        misses += reading.misses;
    }
    if (misses * kFewMisses > words) {
        Lines unknown;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (readings_[i].unsureShapes() || readings_[i].misses == 0) continue;
            unknownLatin_ += readings_[i].text + "\n";
            if (readings_[i].mostlyLatin()) unknown.push_back(i);
        }
        readInOtherLatin(unknown);
    }
}

// Lines still read unsurely are of another script (a selection mixing scripts, a name in its own
// letters): the script detection names the script of the rest in each round, and they are read
// again in its languages.
void PageReading::readUnsureInTheirScripts() {
    // Latin lines of a language the page is not read in read unsurely in its languages too (a
    // Vietnamese line in English, its marks misread as letters). Shown to the script detection
    // beside lines of another script, they are named that script with them, whose reading of
    // such a line (Thai's) may pass for sure: lines read as Latin words, some of them known to
    // the dictionaries and some of them the commonest words of an installed Latin language, are
    // read in that language first.
    Lines latinWords = unsureOf(allLines());
    std::erase_if(latinWords, [&](std::size_t i) { return !readsAsLatinWords(i); });
    readInOtherLatin(latinWords);
    Lines unsure = unsureOf(allLines());
    // A page read in a square script's languages (chosen among by a trial, or the script's only
    // one, as Korean is): where most of its unsure lines' breadth is square glyphs too, the
    // detection names them that script, whose lines are not read again, and is not asked (on a
    // dense Chinese page, as long as reading a few lines). Asked all the same, it named the
    // short cells of a dense Korean table nothing, whose trial of the square and joined scripts
    // made Chinese and Japanese engines at every capture and read three cells in Hebrew. Lines
    // of Latin letters among them (code beside Japanese comments) are read in the other Latin
    // languages, as they are once the detection has named nothing; the square ones are left.
    if (squarePage_) {
        Lines latinLines, rest;
        for (const std::size_t i : unsure) {
            const bool latin = latinLetters(readings_[i].text) >= kLeastLatinLetters && readings_[i].mostlyLatin() && !SquareGlyphs::inLine(gray_, lines_[i]);
            (latin ? latinLines : rest).push_back(i);
        }
        if (mostlySquare(rest)) {
            readUnsureLatin(latinLines);
            return;
        }
    }
    for (int round = 0; round < kDetectionRounds && !unsure.empty(); ++round) {
        const std::string lineScript = scriptOf(unsure);
        const std::size_t before = unsure.size();
        if (lineScript.empty()) {
            tryJoinedScripts(unsure);
            break;
        }
        if (lineScript == "Latin") {
            readUnsureLatin(unsure);
        } else {
            const std::string codes = ScriptLanguages::installedFor(lineScript, engines_->installed, engines_->preferred);
            if (lineScript == trialScript_) break;
            if (codes.empty()) {
                engines_->reportMissing(ScriptLanguages::missingFor(lineScript, textOf(unsure), engines_->installed, engines_->preferred));
                break;
            }
            // The script's languages one at a time, the commonest first, each on the lines
            // the ones before still read unsurely: two languages of one script together let
            // the other's look-alike characters in, and one language reads faster than two.
            Lines left = unsure;
            std::size_t tried = 0;
            for (const auto& code : LanguageCodes::split(codes)) {
                if (left.empty() || tried++ == kTrialLanguages) break;
                readAgain(code, left);
                left = unsureOf(left);
            }
        }
        unsure = unsureOf(unsure);
        if (unsure.size() == before) break;
    }
}

// Unsure lines of Latin letters: on a page of another script (numbers, dates, a product's name,
// code) they are read in the user's own languages first, and only those they read unsurely in
// others.
void PageReading::readUnsureLatin(const Lines& which) {
    if (which.empty()) return;
    unknownLatin_ += textOf(which);
    Lines latinLines = which;
    if (chosen_ != primary_ && !isLatinLanguages(chosen_)) {
        readAgain(own_, latinLines);
        latinLines = unsureOf(latinLines);
    }
    readInOtherLatin(latinLines);
}

// Whether most of the breadth of the lines at `which` is lines of square glyphs.
bool PageReading::mostlySquare(const Lines& which) const {
    long square = 0, all = 0;
    for (const std::size_t i : which) {
        all += lines_[i].width;
        if (SquareGlyphs::inLine(gray_, lines_[i])) square += lines_[i].width;
    }
    return square * 2 > all;
}

// The lines of `which` read surely: on a page whose unsure lines are of a joined script, the
// Latin lines' language is told by them alone (the joined lines, read as Latin, are strings of
// short words some Latin language has among its commonest, and named it).
PageReading::Lines PageReading::sureLinesOf(const Lines& which) const {
    Lines sure;
    for (const std::size_t i : which) {
        if (readings_[i].confidence >= LineReading::kSureLine) sure.push_back(i);
    }
    return sure;
}

// The lines of `sample` the user's languages read surely as Latin text, with their boxes: on a
// page of mixed scripts they are the user's own lines, read in their own language.
PageReading::BoxedReadings PageReading::sureLatinOf(const Lines& sample) const {
    BoxedReadings sure;
    for (const std::size_t i : sureLinesOf(sample)) {
        const LineReading& reading = readings_[i];
        if (reading.unsureShapes() || !reading.mostlyLatin() || latinLetters(reading.text) < kLeastLatinLetters) continue;
        sure.emplace_back(lines_[i], reading);
    }
    return sure;
}

// The lines of the layout now whose reading is settled.
PageReading::Lines PageReading::settledLines() const {
    Lines settled;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (std::any_of(settled_.begin(), settled_.end(), [&](const auto& held) { return held.first == lines_[i]; })) settled.push_back(i);
    }
    return settled;
}

// A page of mixed scripts is read in the other script's languages and the user's together, which
// read a word of a Latin line now and then in the other script's look-alike letters, as surely
// as the user's languages read it right (English "pull" as "ри!" beside German): a line the
// user's languages read surely in every character is theirs, and keeps that reading wherever the
// page's layout still finds it; it is read in no other language for the page's sake, and takes
// no part in the trial of the script's languages, whose lines it does not hold. (Lines of
// the user's words that carry a string of the other script read some characters unsurely.)
void PageReading::keepSettled() {
    for (const std::size_t i : settledLines()) {
        const auto held = std::find_if(settled_.begin(), settled_.end(), [&](const auto& line) { return line.first == lines_[i]; });
        readings_[i] = held->second;
        readIn_[i].insert(held->second.languages);
        readIn_[i].insert(chosen_);
    }
}

// A page of mixed scripts is read again throughout in the other script's languages and the
// user's together, which read a Latin line now and then into a word of the other script's
// letters ("um ein" as "um ет"), with a word the dictionaries lack: a line the user's languages
// read surely keeps that reading, wherever the page's layout still finds it, unless the mixed
// reading scores better.
void PageReading::keepBetterOf(const BoxedReadings& held) {
    for (const auto& [box, reading] : held) {
        const auto line = std::find(lines_.begin(), lines_.end(), box);
        if (line == lines_.end()) continue;
        const auto i = static_cast<std::size_t>(line - lines_.begin());
        if (reading.score() <= readings_[i].score()) continue;
        readings_[i] = reading;
        readIn_[i].insert(reading.languages);
    }
}

// The sample's unsure lines were named a joined script: the page's unsure lines are mostly of it,
// and are read in its commonest language first. Left to the rounds of detection, the
// page's unsure lines together are named Latin, as the joined shapes at screen sizes often are,
// and are read in three other Latin languages before a round names nothing and the joined
// scripts' trial finds the script the sample had named. Lines read as Latin words, some of them
// known and some an installed Latin language's commonest, are left to that language: a
// Vietnamese line in a selection with Thai, its marks misread, read in Thai as surely as in
// Vietnamese.
void PageReading::readUnsureInSampleJoinedScript() {
    if (sampleJoinedScript_.empty()) return;
    const std::string codes = ScriptLanguages::installedFor(sampleJoinedScript_, engines_->installed, engines_->preferred);
    if (codes.empty()) return;
    const std::string code = LanguageCodes::split(codes).front();
    Lines unsure = unsureOf(allLines());
    std::erase_if(unsure, [&](std::size_t i) { return readsAsLatinWords(i); });
    // Lines of which the page's languages knew some words carry some of the user's script too (a
    // string among code): those the joined script alone leaves unsure are read with both. (A line
    // of the joined script alone keeps its own reading: with both, it came out shorter, in Latin
    // look-alikes, and surer.)
    Lines someKnown;
    for (const std::size_t i : unsure) {
        if (readings_[i].misses < readings_[i].words) someKnown.push_back(i);
    }
    readAgain(code, unsure);
    readAgain(code + "+" + own_, unsureOf(someKnown));
}

// Too few shapes to tell (a line or two of a joined script, as Arabic is): each joined script has
// a go at the largest of those lines, and the best reading stays. Only lines as wide as a quarter
// of the widest are tried: short unsure lines are symbols, numbers and names more often than a
// script. Lines of square glyphs (Chinese characters, kana, Hangul) are tried in the languages of
// those first: a joined script's model reads such a line with as much confidence as its own
// (Arabic won a Chinese line), and the shapes tell which lines are worth that trial.
void PageReading::tryJoinedScripts(const Lines& unsure) {
    int widest = 0;
    for (const LineBox& box : lines_) widest = std::max(widest, box.width);
    const auto largestOf = [&](const Lines& which) {
        Lines largest;
        for (const std::size_t i : which) {
            if (lines_[i].width * 4 >= widest) largest.push_back(i);
        }
        std::sort(largest.begin(), largest.end(), [&](std::size_t a, std::size_t b) {
            return lines_[a].width * lines_[a].height > lines_[b].width * lines_[b].height;
        });
        if (largest.size() > kJoinedScriptLines) largest.resize(kJoinedScriptLines);
        return largest;
    };
    // The lines a square script's reading took are that script's; the joined scripts try the rest
    // (short Devanagari words pass for square glyphs, and no square script reads them). On a page
    // read in a joined script, such lines are its own short words: a Hindi table's two unsure
    // cells loaded the Chinese, Japanese and Korean models (over a second of CPU, and their
    // memory) for readings none of which could stand.
    const bool joinedPage = isJoinedLanguage(chosen_);
    const std::map<std::size_t, SquareGlyphs::Measure> square =
        joinedPage ? std::map<std::size_t, SquareGlyphs::Measure>{} : squareGlyphLines(unsure);
    Lines squareLines;
    for (const auto& [i, measure] : square) squareLines.push_back(i);
    const Lines taken = trySquareScripts(largestOf(squareLines), square);
    Lines other;
    for (const std::size_t i : unsure) {
        if (std::find(taken.begin(), taken.end(), i) == taken.end()) other.push_back(i);
    }
    const Lines largest = largestOf(other);
    // The script that reads those lines best together: each line's script decided on
    // its own lets a look-alike script win a line or two.
    std::string bestCode;
    std::vector<LineReading> bestReadings;
    int best = 0;
    for (const std::size_t i : largest) best += readings_[i].score();
    // A page of a joined script seldom holds another: its lines read unsurely are small, not of
    // another script. The scripts are read side by side.
    std::vector<std::string> joinedCodes;
    for (const char* joined : kJoinedScripts) {
        const std::string codes = ScriptLanguages::installedFor(joined, engines_->installed, engines_->preferred);
        if (codes.empty() || joinedPage) continue;
        joinedCodes.push_back(LanguageCodes::split(codes).front());
    }
    std::vector<std::vector<LineReading>> joinedReadings = readEach(joinedCodes, largest, EnginesEach::One);
    for (std::size_t j = 0; j < joinedCodes.size(); ++j) {
        int score = 0;
        for (const auto& reading : joinedReadings[j]) score += reading.score();
        if (score > best) {
            best = score;
            bestCode = joinedCodes[j];
            bestReadings = std::move(joinedReadings[j]);
        }
    }
    if (!bestCode.empty()) {
        const auto sure = std::count_if(bestReadings.begin(), bestReadings.end(), [](const LineReading& r) { return !r.unsureShapes(); });
        keep(bestCode, largest, std::move(bestReadings));
        // Read surely, the largest lines name the script of the other unsure lines
        // too (a page of small labels in it, which the sample did not tell).
        if (sure * 2 > static_cast<std::ptrdiff_t>(largest.size())) {
            Lines rest;
            for (const std::size_t i : other) {
                if (std::find(largest.begin(), largest.end(), i) == largest.end()) rest.push_back(i);
            }
            readAgain(bestCode, rest);
        }
        if (!LanguageCodes::isListed(used_, bestCode)) used_ += "+" + bestCode;
        // Such lines on a page of the user's script mostly carry some of it too (a
        // comment after code, a name in a sentence): read with both, each word is
        // read in the one that reads it best.
        readAgain(bestCode + "+" + own_, largest);
    }
    // Or Latin words a few, of a language the page's others do not tell.
    Lines latinWords;
    for (const std::size_t i : other) {
        if (readings_[i].words > 0) latinWords.push_back(i);
    }
    readInOtherLatin(latinWords);
}

// The unsure lines of square glyphs (`square`, measured; the largest of them `largest`) in the
// commonest installed language of Chinese characters, of Japanese and of Korean, side by side. A
// reading counts only on the lines it fills with square glyphs: each of those models reads short
// Devanagari words as surely as Chinese characters, as one character for two squares, or as
// digits. They read Chinese characters alike and surely, each the others' too: where they
// differ, the one surer of what it reads there wins, as between simplified and traditional
// Chinese; it must read the lines better than they read now. Its readings stay, and the other
// such lines are read in it. The lines whose reading it is now.
PageReading::Lines PageReading::trySquareScripts(const Lines& largest, const std::map<std::size_t, SquareGlyphs::Measure>& square) {
    if (largest.empty()) return {};
    std::vector<std::string> codes;
    for (const char* script : {"Han", "Japanese", "Korean"}) {
        const std::string installed = ScriptLanguages::installedFor(script, engines_->installed, engines_->preferred);
        if (installed.empty()) continue;
        const std::string code = LanguageCodes::split(installed).front();
        const bool readAlready = std::all_of(largest.begin(), largest.end(), [&](std::size_t i) { return readIn_[i].contains(code); });
        if (!readAlready && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    // Only the winner's engines stay after the capture: Chinese and Japanese ones are large.
    std::vector<bool> loaded;
    for (const auto& code : codes) loaded.push_back(engineLanguages_.contains(code));
    std::vector<std::vector<LineReading>> readings = readEach(codes, largest, EnginesEach::One);
    // A reading that does not fill its line stands for the line as it reads now.
    for (auto& reading : readings) {
        for (std::size_t k = 0; k < largest.size(); ++k) {
            if (!SquareGlyphs::filledBy(square.at(largest[k]), reading[k].text)) reading[k] = readings_[largest[k]];
        }
    }
    int now = 0;
    for (const std::size_t i : largest) now += readings_[i].score();
    std::size_t winner = codes.size();
    for (std::size_t c = 0; c < codes.size(); ++c) {
        int score = 0;
        for (const auto& reading : readings[c]) score += reading.score();
        if (score <= now) continue;
        bool better = winner == codes.size();
        if (!better) {
            const auto [held, challenger] = LineReading::confidenceWhereDiffering(readings[winner], readings[c]);
            better = challenger > held;
        }
        if (better) winner = c;
    }
    for (std::size_t c = 0; c < codes.size(); ++c) {
        if (c != winner && !loaded[c]) engineLanguages_.erase(codes[c]);
    }
    if (winner == codes.size()) return {};
    const std::string code = codes[winner];
    Lines rest;
    for (const auto& [i, measure] : square) {
        if (std::find(largest.begin(), largest.end(), i) == largest.end() && !readIn_[i].contains(code)) rest.push_back(i);
    }
    std::vector<LineReading> restReadings = readFresh(code, rest);
    Lines read = largest;
    read.insert(read.end(), rest.begin(), rest.end());
    std::vector<LineReading> fresh = std::move(readings[winner]);
    for (std::size_t k = 0; k < rest.size(); ++k) {
        fresh.push_back(SquareGlyphs::filledBy(square.at(rest[k]), restReadings[k].text) ? std::move(restReadings[k]) : readings_[rest[k]]);
    }
    keep(code, read, std::move(fresh));
    if (!LanguageCodes::isListed(used_, code)) used_ += "+" + code;
    Lines taken;
    for (const std::size_t i : read) {
        if (readings_[i].languages == code) taken.push_back(i);
    }
    return taken;
}

// Lines still read unsurely, each once more with more room around it, in the languages of its
// best reading; the better reading stays. The room the layout leaves crops, now and then, what
// the reader needs of a line (a joined script's marks, the space before its first letter): lines
// read surely are not read again for it.
void PageReading::readUnsureWithMoreRoom() {
    std::map<std::string, Lines> byLanguages;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineReading& reading = readings_[i];
        if (reading.confidence >= 0 && reading.confidence < LineReading::kSureLine && !reading.languages.empty()) {
            byLanguages[reading.languages].push_back(i);
        }
    }
    for (const auto& [codes, which] : byLanguages) keep(codes, which, readFresh(codes, which, EnginesEach::AllLoaded, true));
}

// Reads the lines at `which` in each of `languageLists` at once, on a few engines side by side
// (each list's own), each engine taking the next line left, the widest first, so that no engine
// is left with a long line at the end. A list's readings in the order of `which`.
// `engines`: how many engines read each list's lines (EnginesEach::One: one after the other, as a
// trial of a language that may not stay loads one engine, not one for each line).
std::vector<std::vector<LineReading>> PageReading::readEach(const std::vector<std::string>& languageLists, const Lines& which, EnginesEach engines,
                                                           bool roomier) {
    std::vector<std::vector<LineReading>> fresh(languageLists.size(), std::vector<LineReading>(which.size()));
    if (which.empty()) return fresh;
    std::vector<std::size_t> order(which.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines_[which[a]].width > lines_[which[b]].width; });
    // A list's engines, and the next of its lines to read.
    std::vector<std::size_t> team;
    std::deque<std::atomic<std::size_t>> next(languageLists.size());
    for (std::size_t l = 0; l < languageLists.size(); ++l) {
        engineLanguages_.insert(languageLists[l]);
        // Engines already loaded read every line they can; a new one only its share of lines.
        const std::size_t loaded = std::min(engines_->idleOf(languageLists[l]), which.size());
        const std::size_t linesEach = kLinesPerNewEngine * LanguageCodes::split(languageLists[l]).size();
        const std::size_t newEngines = (which.size() + linesEach - 1) / linesEach;
        const std::size_t workers =
            engines == EnginesEach::One ? 1 : std::clamp(std::max(loaded, newEngines), std::size_t{1}, static_cast<std::size_t>(engines_->limit));
        team.insert(team.end(), workers, l);
    }
    std::mutex failureMutex;
    std::exception_ptr failure;
    QtConcurrent::blockingMap(&engines_->pool, team, [&](const std::size_t l) {
        const std::string& languages = languageLists[l];
        std::unique_ptr<tesseract::TessBaseAPI> engine;
        int generation = 0;
        try {
            engine = engines_->acquire(languages, generation);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            failure = std::current_exception();
            return;
        }
        engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        for (std::size_t taken = next[l]++; taken < order.size(); taken = next[l]++) {
            const std::size_t k = order[taken];
            const LineBox& box = lines_[which[k]];
            fresh[l][k] = LineReading::of(*engine, gray_, roomier ? LineLayout::withMoreRoom(box, gray_.width(), gray_.height()) : box);
            fresh[l][k].languages = languages;
        }
        engines_->release(std::move(engine), languages, generation);
    });
    if (failure) std::rethrow_exception(failure);
    return fresh;
}

std::vector<LineReading> PageReading::readFresh(const std::string& languages, const Lines& which, EnginesEach engines, bool roomier) {
    return std::move(readEach({languages}, which, engines, roomier).front());
}

// The same, keeping each line's best reading; `replace`: this reading stands where it has any
// text (the page's own language over the sample's first guess).
void PageReading::keep(const std::string& languages, const Lines& which, std::vector<LineReading> fresh, bool replace) {
    for (std::size_t k = 0; k < which.size(); ++k) {
        const std::size_t i = which[k];
        readIn_[i].insert(languages);
        const bool better = fresh[k].score() > readings_[i].score() || readings_[i].confidence < 0;
        if (better || (replace && !fresh[k].text.empty())) readings_[i] = std::move(fresh[k]);
    }
}

void PageReading::readLines(const std::string& languages, Lines which, bool replace) {
    std::erase_if(which, [&](std::size_t i) { return readIn_[i].contains(languages); });
    keep(languages, which, readFresh(languages, which), replace);
}

std::string PageReading::textOf(const Lines& which) const {

    std::string text;
    for (const std::size_t i : which) text += readings_[i].text + "\n";
    return text;
}

PageReading::Lines PageReading::allLines() const {

    Lines all(lines_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

PageReading::Lines PageReading::unsureOf(const Lines& which) const {

    Lines unsure;
    for (const std::size_t i : which) {
        if (readings_[i].unsureShapes()) unsure.push_back(i);
    }
    return unsure;
}

// The Latin language a text's function words point to: plainly one (installed or not), else the
// likeliest installed one, the user's own keeping a tie, and the text's letters settling a tie
// between others. (Left to the installed order, a Vietnamese page read in English, its "cua"
// against the "da" of a name read without its stroke, went to Portuguese, which read every line
// it was sure of without its marks.)
std::string PageReading::latinLanguageOf(const std::string& text) const {

    if (std::string plain = FunctionWords::plainLanguage(text); !plain.empty()) return plain;
    std::vector<std::string> latin = LanguageCodes::split(own_), others;
    for (const auto& code : LanguageCodes::split(ScriptLanguages::installedFor("Latin", engines_->installed, engines_->preferred))) {
        if (!LanguageCodes::isListed(own_, code)) others.push_back(code);
    }
    for (auto& code : LatinLetters::ranked(text, others)) latin.push_back(std::move(code));
    return FunctionWords::likeliest(text, latin);
}

// Whether `sample`'s lines the user's languages read surely are as many in a script other than
// Latin as in Latin, or more.
bool PageReading::ownScriptNotLatin(const Lines& sample) const {
    std::ptrdiff_t latin = 0, notLatin = 0;
    for (const std::size_t i : sample) {
        if (readings_[i].unsureShapes()) continue;
        ++(readings_[i].mostlyLatin() ? latin : notLatin);
    }
    return notLatin > 0 && notLatin >= latin;
}

// Whether line `i` reads as Latin words, some of them known to the dictionaries and some of them
// the commonest words of an installed Latin language: a line of that language, whatever script
// the lines read unsurely beside it are named.
bool PageReading::readsAsLatinWords(std::size_t i) const {
    const LineReading& reading = readings_[i];
    return reading.misses < reading.words && reading.mostlyLatin() && !FunctionWords::likeliest(reading.text, latinByLetters(reading.text)).empty();
}

// Whether the lines at `which` are Latin words of a language the user's do not read: three in
// four of them missing from the dictionaries (labels and code in the user's own languages keep
// most of their words there).
bool PageReading::unknownLatinWords(const Lines& which) const {

    int words = 0, misses = 0;
    for (const std::size_t i : which) {
        words += readings_[i].words;
        misses += readings_[i].misses;
    }
    return words >= kLeastTrialWords && misses * 4 >= words * 3;
}

// The installed Latin language that reads the lines of `sample` that miss most plainly better
// than the user's own languages read them; `primary_` where none does. Only the winner's engines
// stay after the capture.
std::string PageReading::latinTrial(const Lines& sample) {
    Lines trial = sample;
    std::stable_sort(trial.begin(), trial.end(), [&](std::size_t a, std::size_t b) { return readings_[a].misses > readings_[b].misses; });
    if (trial.size() > kLatinTrialLines) trial.resize(kLatinTrialLines);
    int best = 0;
    for (const std::size_t i : trial) best += readings_[i].score() + kPlainlyBetter;
    // Among languages as likely, the ones the latest captures were read in first: a page like one
    // read before is most likely in the same language, whose engines are loaded already; and
    // then those the lines' letters are likelier in.
    const std::string sampleText = textOf(sample);
    std::vector<std::string> candidates = LanguageCodes::split(ScriptLanguages::installedFor("Latin", engines_->installed, engines_->preferred));
    std::erase_if(candidates, [&](const std::string& code) { return LanguageCodes::isListed(primary_, code); });
    candidates = LatinLetters::ranked(sampleText, candidates);
    {
        std::lock_guard lock(engines_->mutex);
        std::stable_partition(candidates.begin(), candidates.end(), [&](const std::string& code) {
            return std::any_of(engines_->recent.begin(), engines_->recent.end(), [&](const auto& used) { return used.contains(code); });
        });
    }
    // The likeliest first, whose reading ends the trial where it reads the lines surely: the
    // language the lines' letters name, then those whose commonest words they hold most.
    candidates = FunctionWords::ranked(sampleText, candidates);
    if (const std::string lettersName = LatinLetters::plainLanguage(sampleText); !lettersName.empty()) {
        if (const auto named = std::find(candidates.begin(), candidates.end(), lettersName); named != candidates.end()) {
            std::rotate(candidates.begin(), named, named + 1);
        }
    }
    std::string winner = primary_;
    std::vector<LineReading> winning;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        // The likeliest few first: where one of them reads the lines plainly better than the
        // user's languages, it is the page's language, and the less likely ones are not tried
        // (each loads an engine of its own, for this capture alone, and reads the lines).
        if (c == kTrialLanguages && winner != primary_) break;
        const std::string& code = candidates[c];
        const bool loaded = engineLanguages_.contains(code);
        std::vector<LineReading> fresh = readFresh(code, trial, EnginesEach::One);
        int score = 0;
        for (const auto& reading : fresh) score += reading.score();
        if (score > best) {
            if (winner != primary_) engineLanguages_.erase(winner);
            best = score;
            winner = code;
            winning = std::move(fresh);
            // Read surely, with the words in its dictionaries: the page's language.
            if (best >= LineReading::kSureLine * static_cast<int>(trial.size())) break;
        } else if (!loaded) {
            engineLanguages_.erase(code);
        }
    }
    if (winner != primary_) keep(winner, trial, std::move(winning));
    latinTrialChose_ = winner != primary_;
    return winner;
}

// The lines of `which` set in square glyphs, with their measures (a line of digits alone is none:
// figures are as wide as they are tall in every script).
std::map<std::size_t, SquareGlyphs::Measure> PageReading::squareGlyphLines(const Lines& which) const {
    std::map<std::size_t, SquareGlyphs::Measure> square;
    for (const std::size_t i : which) {
        const SquareGlyphs::Measure measure = SquareGlyphs::of(gray_, lines_[i]);
        if (SquareGlyphs::inLine(measure) && !onlyDigits(readings_[i].text)) square.emplace(i, measure);
    }
    return square;
}

// Whether `code` reads a joined script.
bool PageReading::isJoinedLanguage(const std::string& code) const {

    return std::any_of(std::begin(kJoinedScripts), std::end(kJoinedScripts), [&](const char* joined) {
        return LanguageCodes::isListed(ScriptLanguages::installedFor(joined, engines_->installed, engines_->preferred), code);
    });
}

// Whether every one of the '+'-joined `codes` reads Latin text.
bool PageReading::isLatinLanguages(const std::string& codes) const {

    const std::string latin = ScriptLanguages::installedFor("Latin", engines_->installed, engines_->preferred);
    for (const auto& code : LanguageCodes::split(codes)) {
        if (!LanguageCodes::isListed(latin, code)) return false;
    }
    return true;
}

std::vector<std::array<int, 4>> PageReading::detectionKey(const Lines& which) const {
    std::vector<std::array<int, 4>> boxes;
    for (const std::size_t i : LineLayout::repeatedForDetection(which)) boxes.push_back({lines_[i].left, lines_[i].top, lines_[i].width, lines_[i].height});
    return boxes;
}

std::string PageReading::scriptOf(const Lines& which) {
    const Lines shown = LineLayout::repeatedForDetection(which);
    std::vector<std::array<int, 4>> boxes = detectionKey(which);
    if (const auto named = detected_.find(boxes); named != detected_.end()) return named->second;
    const std::string script = engines_->detectScript(LineLayout::stacked(gray_, lines_, shown), LineLayout::meanHeight(lines_, shown));
    if (LanguageCodes::isInstalled(engines_->installed, RecognitionEngines::kScriptDetection)) engineLanguages_.insert(RecognitionEngines::kScriptDetection);
    detected_.emplace(std::move(boxes), script);
    return script;
}

}  // namespace nuvlo::capture
