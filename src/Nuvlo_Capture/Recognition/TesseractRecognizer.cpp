#include <QChar>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <mutex>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/JoinedWords.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

namespace nuvlo::capture {

namespace {

std::string trimmed(const char* text) {
    if (!text) return {};
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
}

// Debian's Tesseract reads each line with OpenMP teams of its own, several threads per engine.
// Our engines already read lines side by side, one thread each, so those teams only oversubscribe
// the machine (and a busy machine many times over). OpenMP reads its environment once, when its
// library loads, before the program could set a limit there; so the limit is set on each thread
// that runs an engine instead: with no active parallel level allowed, a team started on that
// thread runs on that thread alone. Looked up at run time, since a Tesseract built without
// OpenMP brings no OpenMP library and needs no limit.
void holdOpenMPToThisThread() {
    thread_local const bool held = [] {
        using SetMaxActiveLevels = void (*)(int);
        const auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
        if (set) set(0);
        return true;
    }();
    (void)held;
}

// The language data of Tesseract's orientation-and-script detection.
const std::string kScriptDetection = "osd";
// The height of a line (with the room the layout leaves around it) the script detection is given
// at least: the size it names scripts at, measured on screens of 11-16 px text in 20 languages.
constexpr double kScriptLineHeight = 48;

// A line read with less confidence (Tesseract's mean word confidence, 0 to 100) is read again in
// other languages.
constexpr int kSureLine = 75;
// A page with more than one word in this many missing from its languages' dictionaries is read
// again in other languages, where its words are missing.
constexpr int kFewMisses = 10;

// Tesseract's line models are trained on text larger than a screen's 11-13 px: a line whose text
// is smaller is enlarged to this height before it is read (at most kMostEnlargement times), which
// keeps the accents and thin strokes small text loses in thresholding, and reads it surely enough
// that fewer lines are read again. Enlarged further (28, 40 px) lines cost more to threshold and
// read no better.
constexpr double kReadingTextHeight = 16;
constexpr double kMostEnlargement = 3;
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
// The confidence the script detection names a script with, at the least, to be believed.
constexpr float kLeastScriptConfidence = 0.1F;
// The script detection names a script only from a few lines' worth of shapes.
constexpr std::size_t kLeastDetectionLines = 4;
// Joined scripts the detection seldom names from a line or two: tried on at most this many of the
// largest lines it leaves unnamed.
constexpr std::size_t kJoinedScriptLines = 3;
// Loading an engine costs about as much as reading one or two lines, for each of its languages: a
// reading loads another engine only for this many lines each of its languages, and otherwise
// waits for the engines it has.
constexpr std::size_t kLinesPerNewEngine = 2;
// Engines reading at once: four read a page in a third of one engine's time; more cost memory (an
// engine a language each) and, on a busy machine, CPU, for little more speed.
constexpr int kMostEngines = 4;
// The memory the engines alive may hold, reading or idle, of every language and the script
// detection's, for each engine that may read at once. Kept per language tried, a capture of mixed
// scripts held twenty engines and a process that read screens of several languages one after the
// other grew past a gigabyte; bounded tighter (72 MiB), a Chinese or Japanese page (read in
// English, then in its script's languages, its unsure lines in Latin ones) loaded engines again
// at every capture, up to half as long again. Past the bound the idle engine taken out longest
// ago goes.
constexpr std::size_t kEngineMiBPerReader = 96;

// What an engine of the '+'-joined `languages` holds, about, in MiB: Debian's models measured
// (Latin, Cyrillic, Greek and most other scripts' 3-14 MiB, Korean 13, Japanese 35, Chinese 48,
// the script detection's older model 31-42), rounded up.
std::size_t engineMiB(const std::string& languages) {
    std::size_t mib = 0;
    for (std::size_t from = 0; from <= languages.size();) {
        const std::size_t plus = std::min(languages.find('+', from), languages.size());
        const std::string code = languages.substr(from, plus - from);
        mib += code == "chi_sim" || code == "chi_tra" || code == "chi_sim_vert" || code == "chi_tra_vert" ? 48
               : code == "jpn" || code == "jpn_vert" || code == "osd"                                       ? 36
                                                                                                              : 12;
        from = plus + 1;
    }
    return mib;
}
// Between captures, engines are kept for the languages the latest capture used alone.
constexpr std::size_t kRecentCaptures = 1;
// Tesseract's way of splitting the headline that joins a Devanagari word's letters (0: none,
// 1: enough to find the text's lines).
constexpr const char* kHeadlineSplit = "pageseg_devanagari_split_strategy";
// A pixel this far from the background's shade is ink.
constexpr int kInkContrast = 64;
// Where more of the page's ink than this lies in no line its layout found, text of a script that
// layout cannot find (Devanagari) is likely left out: on screens of text, a percent or less of the
// ink lies outside the lines, and on a page of small Devanagari words two thirds.
constexpr double kMostInkOutsideLines = 0.25;
// Scripts whose letters join into shapes the script detection seldom names at screen sizes, and
// which no installed Latin, Cyrillic or Han language reads surely: a page or line read unsurely
// and not named is tried in each.
constexpr const char* kJoinedScripts[] = {"Arabic", "Devanagari", "Hebrew", "Thai"};
// Scripts whose languages' data lays a page out line for line as the user's languages do (no
// settings of their own for the layout, written left to right, no Chinese characters): the page's
// first layout stands for them. Laying a page out again costs as much as reading a few of its
// lines, on a dense table more than half a second, before any line is read.
constexpr const char* kLaidOutAsLatin[] = {"Cyrillic", "Greek", "Thai"};
// A page is laid out again enlarged, where the layout found no line, up to this size (a 1080p
// screen); beyond, its enlarged copy would cost more memory than the reading.
constexpr int kMostEnlargedLayoutPixels = 1920 * 1080;

bool isInstalled(const std::vector<std::string>& installed, const std::string& code) {
    return std::find(installed.begin(), installed.end(), code) != installed.end();
}

// The '+'-joined `codes` one by one, and back.
std::vector<std::string> splitCodes(const std::string& codes) {
    std::vector<std::string> split;
    for (std::size_t from = 0; from < codes.size();) {
        const std::size_t plus = std::min(codes.find('+', from), codes.size());
        if (plus > from) split.push_back(codes.substr(from, plus - from));
        from = plus + 1;
    }
    return split;
}

std::string joinCodes(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    return joined;
}

// Whether `code` is one of the '+'-joined `codes`.
bool isListed(const std::string& codes, const std::string& code) {
    return ("+" + codes + "+").find("+" + code + "+") != std::string::npos;
}

// Whether a word is written in Latin letters alone (ASCII and the accented Latin blocks), long
// enough for a dictionary to know it: only such words tell whether a Latin language fits a line.
// Words of other scripts, numbers and code are looked up in no dictionary.
bool isLatinWord(const std::string& word) {
    const std::u32string text = QString::fromStdString(word).toStdU32String();
    std::size_t first = 0, last = text.size();
    const auto isPunctuation = [](char32_t c) { return c < 0x80 && !std::isalnum(static_cast<int>(c)); };
    while (first < last && isPunctuation(text[first])) ++first;
    while (last > first && isPunctuation(text[last - 1])) --last;
    if (last - first < 3) return false;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = text[i];
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool accented = c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
        if (!ascii && !accented) return false;
    }
    return true;
}

// Whether most of the letters of `text` are Latin ones. A line read mostly in another script's
// letters (a Chinese sentence with a product's name in it) is no Latin line, whatever its few
// Latin words miss: another Latin language reads it no better as a whole.
bool mostlyLatin(const std::string& text) {
    std::size_t letters = 0, latin = 0;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        if (!QChar::isLetter(c)) continue;
        ++letters;
        if (QChar::script(c) == QChar::Script_Latin) ++latin;
    }
    return latin * 2 >= letters;
}

// What one reading of a line says of itself.
struct LineReading {
    std::string text;
    // Tesseract's mean word confidence, 0 to 100; -1: not read yet.
    int confidence = -1;
    // Latin words long enough to look up, and those of them the languages' dictionaries lack.
    int words = 0;
    int misses = 0;
    // Words of a joined script, and those of them mixed with Latin letters or digits.
    JoinedWords joined;
    // Each character read and its confidence, 0 to 100.
    std::vector<std::pair<std::string, float>> symbols;

    // A line in the right languages reads at 85 and more. A line of another script reads at 50
    // and less, or, where its shapes pass for Latin letters (Cyrillic does), as words none of
    // which a dictionary knows: its script is to be found.
    bool unsureShapes() const { return confidence < kSureLine || (words >= 3 && misses == words); }
    // Confidence, less a share for the words missing from the dictionaries (a Latin language
    // reads another one's words with confidence, but they are not its words) and for the joined
    // script's words mixed with Latin letters or digits (Thai reads Hebrew letters with
    // confidence, as Thai letters run into digits).
    int score() const {
        return confidence - (words > 0 ? 30 * misses / words : 0) - (joined.words > 0 ? 30 * joined.mixed / joined.words : 0);
    }
};

// The mean confidence of each of two readings of the same lines over the characters at which
// they differ (those outside the longest run of characters they share, line by line); -1 where a
// reading has none. Simplified and traditional Chinese read most characters alike and surely, and
// each reads the other's forms as its own: only the characters they read differently tell which
// one the text is drawn in, and there the right one reads more surely.
std::pair<double, double> confidenceWhereDiffering(const std::vector<LineReading>& first, const std::vector<LineReading>& second) {
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    for (std::size_t line = 0; line < std::min(first.size(), second.size()); ++line) {
        const auto& a = first[line].symbols;
        const auto& b = second[line].symbols;
        // Longest common subsequence, from the ends, so that the walk below goes forwards.
        std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
        for (std::size_t i = a.size(); i-- > 0;) {
            for (std::size_t j = b.size(); j-- > 0;) {
                common[i][j] = a[i].first == b[j].first ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
            }
        }
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if (i < a.size() && j < b.size() && a[i].first == b[j].first) {
                ++i;
                ++j;
            } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
                sums[0] += a[i++].second;
                ++counts[0];
            } else {
                sums[1] += b[j++].second;
                ++counts[1];
            }
        }
    }
    return {counts[0] ? sums[0] / counts[0] : -1.0, counts[1] ? sums[1] / counts[1] : -1.0};
}

struct LineBox {
    // With the room around the line the line reader expects.
    int left, top, width, height;
    // The text's own height, as the layout found it.
    int textHeight;
};

// Small marks the layout leaves out of their line as lines of their own ("。", "、", a full stop
// after a gap): where one sits on a line's baseline, next to one of its ends, it belongs to that
// line, which is extended over it.
struct RawLine {
    int left, top, right, bottom;
    int height() const { return bottom - top; }
};

std::vector<RawLine> withSpecksJoined(std::vector<RawLine> raw) {
    std::vector<bool> joined(raw.size(), false);
    for (std::size_t s = 0; s < raw.size(); ++s) {
        const RawLine speck = raw[s];
        std::size_t best = raw.size();
        int bestGap = 0;
        for (std::size_t l = 0; l < raw.size(); ++l) {
            if (l == s || joined[l]) continue;
            const RawLine& line = raw[l];
            const int h = line.height();
            if (speck.height() * 2 > h || speck.right - speck.left > h * 2) continue;
            if (std::abs(speck.bottom - line.bottom) > h / 3 || speck.top < line.top - h / 4) continue;
            const int gap = speck.left >= line.right ? speck.left - line.right : line.left >= speck.right ? line.left - speck.right : 0;
            if (gap > 2 * h) continue;
            if (best == raw.size() || gap < bestGap) {
                best = l;
                bestGap = gap;
            }
        }
        if (best == raw.size()) continue;
        // The line grows sideways only and keeps its text height: the speck sits on its baseline.
        RawLine& line = raw[best];
        line.left = std::min(line.left, speck.left);
        line.right = std::max(line.right, speck.right);
        joined[s] = true;
    }
    std::vector<RawLine> kept;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!joined[i]) kept.push_back(raw[i]);
    }
    return kept;
}

// The layout takes a word or two of small screen text now and then for a picture, at a line's
// start or end, and leaves them out of the line: read without them, the line loses its words. A
// piece on a text line's band, of about the line's height and next to one of its ends, is that
// line's text: the line is extended over it, repeatedly, so a run of such pieces joins too.
// Pieces elsewhere (pictures, icons apart from any line) stay out.
std::vector<RawLine> withWordPiecesJoined(std::vector<RawLine> lines, std::vector<RawLine> pieces) {
    for (bool joinedAny = true; joinedAny && !pieces.empty();) {
        joinedAny = false;
        for (auto piece = pieces.begin(); piece != pieces.end();) {
            std::size_t best = lines.size();
            int bestGap = 0;
            for (std::size_t l = 0; l < lines.size(); ++l) {
                const RawLine& line = lines[l];
                const int h = line.height();
                if (piece->height() * 2 < h / 2 || piece->height() * 2 > h * 3) continue;
                if (std::abs(piece->bottom - line.bottom) > h / 3 || piece->top < line.top - h / 3) continue;
                const int gap = piece->left >= line.right ? piece->left - line.right : line.left >= piece->right ? line.left - piece->right : 0;
                if (gap > h) continue;
                if (best == lines.size() || gap < bestGap) {
                    best = l;
                    bestGap = gap;
                }
            }
            if (best == lines.size()) {
                ++piece;
                continue;
            }
            RawLine& line = lines[best];
            line.left = std::min(line.left, piece->left);
            line.right = std::max(line.right, piece->right);
            line.top = std::min(line.top, piece->top);
            line.bottom = std::max(line.bottom, piece->bottom);
            piece = pieces.erase(piece);
            joinedAny = true;
        }
    }
    return lines;
}

// `wanted` of the lines (none of `leaveOut`), the widest of each stretch of the page, in reading
// order.
std::vector<std::size_t> spreadWidest(const std::vector<LineBox>& lines, std::size_t wanted, const std::vector<std::size_t>& leaveOut = {}) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::find(leaveOut.begin(), leaveOut.end(), i) == leaveOut.end()) candidates.push_back(i);
    }
    if (candidates.size() <= wanted) return candidates;
    std::vector<std::size_t> chosen;
    for (std::size_t band = 0; band < wanted; ++band) {
        const std::size_t from = candidates.size() * band / wanted, to = candidates.size() * (band + 1) / wanted;
        std::size_t widest = candidates[from];
        for (std::size_t k = from; k < to; ++k) {
            if (lines[candidates[k]].width > lines[widest].width) widest = candidates[k];
        }
        chosen.push_back(widest);
    }
    return chosen;
}

// The share of the page's ink (pixels far from its commonest shade, the background) that lies in
// none of `lines`.
double inkOutside(const QImage& gray, const std::vector<LineBox>& lines) {
    std::array<std::size_t, 256> shades{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) ++shades[row[x]];
    }
    const int background = static_cast<int>(std::max_element(shades.begin(), shades.end()) - shades.begin());
    std::vector<bool> covered(static_cast<std::size_t>(gray.width()) * gray.height(), false);
    for (const LineBox& box : lines) {
        for (int y = box.top; y < box.top + box.height; ++y) {
            std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(y) * gray.width() + box.left, box.width, true);
        }
    }
    std::size_t ink = 0, outside = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (std::abs(row[x] - background) <= kInkContrast) continue;
            ++ink;
            if (!covered[static_cast<std::size_t>(y) * gray.width() + x]) ++outside;
        }
    }
    return ink == 0 ? 0.0 : static_cast<double>(outside) / static_cast<double>(ink);
}

// The script detection needs a few lines' worth of shapes: fewer lines are repeated.
std::vector<std::size_t> repeatedForDetection(const std::vector<std::size_t>& which) {
    std::vector<std::size_t> repeated = which;
    while (!which.empty() && repeated.size() < kLeastDetectionLines) repeated.insert(repeated.end(), which.begin(), which.end());
    return repeated;
}

int meanHeight(const std::vector<LineBox>& lines, const std::vector<std::size_t>& which) {
    if (which.empty()) return 1;
    int height = 0;
    for (const std::size_t i : which) height += lines[i].height;
    return height / static_cast<int>(which.size());
}

// The lines at `which`, one under the other on the page's background, for the script detection.
QImage stacked(const QImage& gray, const std::vector<LineBox>& lines, const std::vector<std::size_t>& which) {
    int width = 0, height = 0;
    for (const std::size_t i : which) {
        width = std::max(width, lines[i].width);
        height += lines[i].height;
    }
    QImage stack(width, height, QImage::Format_Grayscale8);
    // The corner of the first line is background: the layout pads every line.
    stack.fill(gray.pixelColor(lines[which.front()].left, lines[which.front()].top));
    int top = 0;
    for (const std::size_t i : which) {
        const LineBox& box = lines[i];
        for (int row = 0; row < box.height; ++row) {
            std::copy_n(gray.constScanLine(box.top + row) + box.left, box.width, stack.scanLine(top + row));
        }
        top += box.height;
    }
    return stack;
}

}  // namespace

// Engines are made when first needed and kept until released; each is used by one thread at a
// time. Engines differ by the languages they load ("eng+fra", "chi_sim+chi_tra", "osd" for the
// script detection); at most `limit` read at once. Idle engines of each language list are kept
// until the release, so captures in the same languages do not load them again.
struct TesseractRecognizer::Engines {
    std::string dataPath;
    // Set: every capture is read in these languages; empty: each capture's scripts decide.
    std::string pinned;
    // The languages whose data is installed, and the user's own (Tesseract codes), which lead
    // their script's list.
    std::vector<std::string> installed;
    std::vector<std::string> preferred;
    // The user's own languages with installed data, joined with '+': every capture is read in
    // them first, and only the lines they read doubtfully are looked at again.
    std::string own;
    std::function<void(const std::string&, const std::string&)> missingLanguage;
    int limit = 1;
    mutable std::mutex mutex;
    std::condition_variable returned;
    std::map<std::string, std::vector<std::unique_ptr<tesseract::TessBaseAPI>>> idle;
    // When each language's engines were last taken out (a count of the takings): the idle engines
    // used longest ago go first when the bound is reached.
    std::map<std::string, long> lastTaken;
    long takings = 0;
    // Engines alive, and what they hold (engineMiB), at most mostMiB.
    int made = 0;
    std::size_t heldMiB = 0;
    std::size_t mostMiB = kEngineMiBPerReader;
    int busy = 0;
    // Raised by each release: an engine taken out before it goes back unused.
    int generation = 0;
    // The languages the latest reading used, and the languages already said to lack their data.
    std::string inUse;
    std::set<std::string> reportedMissing;
    // The engine languages of the latest captures: only theirs stay loaded between captures.
    std::deque<std::set<std::string>> recent;
    QThreadPool pool;  // reads line groups, one thread per engine
    // Set as the recogniser goes: a preparation still running makes no further engine.
    std::atomic<bool> stopPreparing = false;

    std::unique_ptr<tesseract::TessBaseAPI> make(const std::string& languages) const {
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract reports resolution guesses and the like on stderr by default.
        engine->SetVariable("debug_file", "/dev/null");
        // The script detection has a model of the older engine only.
        const auto mode = languages == kScriptDetection ? tesseract::OEM_TESSERACT_ONLY : tesseract::OEM_LSTM_ONLY;
        if (engine->Init(dataPath.empty() ? nullptr : dataPath.c_str(), languages.c_str(), mode) != 0) {
            throw TextRecognitionError("text recognition could not load the language data \"" + languages + "\"");
        }
        return engine;
    }

    // On the thread that is about to use the engine; `takenIn` is set to the generation it is
    // taken out under, for release().
    std::unique_ptr<tesseract::TessBaseAPI> acquire(const std::string& languages, int& takenIn) {
        holdOpenMPToThisThread();
        std::unique_lock lock(mutex);
        returned.wait(lock, [&] { return busy < limit; });
        ++busy;
        takenIn = generation;
        lastTaken[languages] = ++takings;
        auto& same = idle[languages];
        if (!same.empty()) {
            auto engine = std::move(same.back());
            same.pop_back();
            return engine;
        }
        // Room for one more: the idle engines of the languages taken out longest ago go. Where
        // every engine is out, the bound gives way: the readers are fewer than their share.
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
        while (made > 0 && heldMiB + engineMiB(languages) > mostMiB) {
            auto oldest = idle.end();
            for (auto entry = idle.begin(); entry != idle.end(); ++entry) {
                if (entry->second.empty()) continue;
                if (oldest == idle.end() || lastTaken[entry->first] < lastTaken[oldest->first]) oldest = entry;
            }
            if (oldest == idle.end()) break;
            dropped.push_back(std::move(oldest->second.back()));
            oldest->second.pop_back();
            counted(oldest->first, -1);
            if (oldest->second.empty()) idle.erase(oldest);
        }
        counted(languages, 1);
        lock.unlock();
        // Destroyed before the new one is made, outside the lock.
        dropped.clear();
        try {
            return make(languages);
        } catch (...) {
            std::lock_guard relock(mutex);
            counted(languages, -1);
            --busy;
            returned.notify_one();
            throw;
        }
    }

    // Hands the engine back; `generation` is the one it was taken out under.
    void release(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn) {
        engine->Clear();
        {
            std::lock_guard lock(mutex);
            --busy;
            if (takenIn == generation) {
                idle[languages].push_back(std::move(engine));
            } else {
                counted(languages, -1);
            }
        }
        // Destroyed (when dropped) outside the lock.
        engine.reset();
        returned.notify_one();
    }

    void dropIdle() {
        std::map<std::string, std::vector<std::unique_ptr<tesseract::TessBaseAPI>>> dropped;
        bool none = false;
        {
            std::lock_guard lock(mutex);
            ++generation;
            dropped.swap(idle);
            for (const auto& entry : dropped) counted(entry.first, -static_cast<int>(entry.second.size()));
            none = made == 0;
        }
        dropped.clear();
        // The engines' threads go too when no engine is out: each keeps a heap of its own, and
        // what the engines left there (its per-thread cache of small blocks, the free space they
        // pin) is given back only as the thread ends. With every engine back, a thread is at most
        // returning from its last line group; a reading that holds engines keeps the threads,
        // and the release does not wait for it.
        if (none) pool.waitForDone(200);
        // The word lists the engines shared stay cached until no engine uses them.
        if (none) tesseract::TessBaseAPI::ClearPersistentCache();
        returned.notify_all();
    }

    // After a capture read with engines of `languages`: the idle engines of languages none of the
    // latest captures used go. A capture in the same languages as the one before loads nothing.
    void finishCapture(const std::set<std::string>& languages) {
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
        {
            std::lock_guard lock(mutex);
            recent.push_back(languages);
            while (recent.size() > kRecentCaptures) recent.pop_front();
            std::set<std::string> keep;
            for (const auto& used : recent) keep.insert(used.begin(), used.end());
            for (auto entry = idle.begin(); entry != idle.end();) {
                if (keep.contains(entry->first)) {
                    ++entry;
                    continue;
                }
                counted(entry->first, -static_cast<int>(entry->second.size()));
                for (auto& engine : entry->second) dropped.push_back(std::move(engine));
                entry = idle.erase(entry);
            }
        }
        // Destroyed outside the lock.
        dropped.clear();
    }

    // Makes idle engines of `languages` until `count` are idle, within the memory bound (nothing
    // else is dropped for them), and none once a reading has started. Each is counted while it is made, under the generation it is
    // made in: one a release overtook goes as it is done, as a reading's engine does.
    void prepare(const std::string& languages, std::size_t count) {
        while (!stopPreparing) {
            int takenIn = 0;
            {
                std::lock_guard lock(mutex);
                const auto found = idle.find(languages);
                if ((found == idle.end() ? 0 : found->second.size()) >= count) return;
                // A reading under way makes what it lacks itself, at full priority; engines made
                // beside it would only be more than it asked for.
                if (busy > 0) return;
                if (heldMiB + engineMiB(languages) > mostMiB) return;
                counted(languages, 1);
                takenIn = generation;
                // As if just used: the bound keeps them over the engines of older captures.
                lastTaken[languages] = ++takings;
            }
            std::unique_ptr<tesseract::TessBaseAPI> engine;
            try {
                engine = make(languages);
            } catch (...) {
                std::lock_guard lock(mutex);
                counted(languages, -1);
                throw;
            }
            {
                std::lock_guard lock(mutex);
                if (takenIn == generation) {
                    idle[languages].push_back(std::move(engine));
                } else {
                    counted(languages, -1);
                }
            }
            // Destroyed (when dropped) outside the lock.
            engine.reset();
        }
    }

    // Counts `change` engines of `languages` made (or, below 0, gone); under the lock.
    void counted(const std::string& languages, int change) {
        made += change;
        heldMiB = change >= 0 ? heldMiB + engineMiB(languages) * static_cast<std::size_t>(change)
                              : heldMiB - std::min(heldMiB, engineMiB(languages) * static_cast<std::size_t>(-change));
    }

    // Idle engines of `languages` now.
    std::size_t idleOf(const std::string& languages) {
        std::lock_guard lock(mutex);
        const auto found = idle.find(languages);
        return found == idle.end() ? 0 : found->second.size();
    }

    // The page's text lines in reading order, as laid out by an engine of `languages`.
    // `splitHeadlines`: the headlines that join a Devanagari word's letters are split for the
    // layout, whatever the languages.
    std::vector<LineBox> layoutIn(const QImage& gray, const std::string& languages, bool enlargedLayout = false, bool splitHeadlines = false) {
        std::vector<RawLine> raw;
        // What the layout took for pictures: some are words of a text line.
        std::vector<RawLine> pieces;
        int generation = 0;
        auto engine = acquire(languages, generation);
        engine->SetPageSegMode(tesseract::PSM_AUTO);
        // The languages' own setting is back in place for the engine's next use.
        int headlineSplit = 0;
        engine->GetIntVariable(kHeadlineSplit, &headlineSplit);
        const bool split = splitHeadlines && headlineSplit == 0;
        if (split) engine->SetVariable(kHeadlineSplit, "1");
        engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
        std::unique_ptr<tesseract::PageIterator> layout(engine->AnalyseLayout());
        if (layout) {
            layout->Begin();
            do {
                int left = 0, top = 0, right = 0, bottom = 0;
                if (!layout->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
                if (right <= left || bottom <= top) continue;
                (PTIsTextType(layout->BlockType()) ? raw : pieces).push_back({left, top, right, bottom});
            } while (layout->Next(tesseract::RIL_TEXTLINE));
        }
        layout.reset();
        if (split) engine->SetVariable(kHeadlineSplit, "0");
        release(std::move(engine), languages, generation);
        if (raw.empty() && !enlargedLayout && gray.width() * gray.height() <= kMostEnlargedLayoutPixels) {
            // Small Chinese, Japanese or Korean text is not found at all where it is found at
            // twice the size: the page is laid out again enlarged, and its lines mapped back.
            const QImage twice = gray.scaled(gray.width() * 2, gray.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            std::vector<LineBox> found = layoutIn(twice, languages, true, splitHeadlines);
            for (LineBox& box : found) {
                const int right = std::min(gray.width(), (box.left + box.width + 1) / 2), bottom = std::min(gray.height(), (box.top + box.height + 1) / 2);
                box.left /= 2;
                box.top /= 2;
                box.width = right - box.left;
                box.height = bottom - box.top;
                box.textHeight = std::max(1, box.textHeight / 2);
            }
            std::erase_if(found, [](const LineBox& box) { return box.width <= 0 || box.height <= 0; });
            return found;
        }
        std::vector<LineBox> lines;
        for (const RawLine& line : withSpecksJoined(withWordPiecesJoined(std::move(raw), pieces))) {
            // A little room around the line, as the line reader expects.
            const int pad = std::max(2, line.height() / 4);
            const int left = std::max(0, line.left - pad), top = std::max(0, line.top - pad);
            const int right = std::min(gray.width(), line.right + pad), bottom = std::min(gray.height(), line.bottom + pad);
            if (right > left && bottom > top) lines.push_back({left, top, right - left, bottom - top, line.height()});
        }
        return lines;
    }

    // Tells the user, once a language, that the data of `code` is missing.
    void reportMissing(const std::string& code) {
        if (code.empty() || !missingLanguage) return;
        bool first = false;
        {
            std::lock_guard lock(mutex);
            first = reportedMissing.insert(code).second;
        }
        if (first) missingLanguage(TesseractRecognizer::languageName(code), ScriptLanguages::packageOf(code));
    }
};

TesseractRecognizer::TesseractRecognizer() : TesseractRecognizer(Options{}) {}

TesseractRecognizer::TesseractRecognizer(Options options) : engines_(std::make_shared<Engines>()) {
    engines_->dataPath = options.dataPath;
    engines_->missingLanguage = std::move(options.missingLanguage);
    // Reading the lines is most of a text-heavy capture's time and spreads evenly over the
    // engines; the engines' memory goes with the queue's idle release, so a core's worth of
    // engines costs memory only while captures come.
    engines_->limit = options.engines > 0 ? options.engines : std::clamp(QThread::idealThreadCount() - 1, 1, kMostEngines);
    engines_->mostMiB = kEngineMiBPerReader * static_cast<std::size_t>(engines_->limit);
    engines_->pool.setMaxThreadCount(engines_->limit);
    engines_->pool.setExpiryTimeout(-1);

    // English always loads, so the other languages are checked against what this engine finds.
    auto probe = engines_->make("eng");
    probe->GetAvailableLanguagesAsVector(&engines_->installed);
    for (const auto& tag : RecognitionLanguages::automatic().tags) {
        if (const std::string code = tesseractCode(tag); !code.empty()) engines_->preferred.push_back(code);
    }
    // The desktop's own languages, in the order the user ranked them (LANGUAGE may list several).
    std::vector<std::string> settings;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) settings.push_back(qEnvironmentVariable(name).toStdString());
    for (const auto& code : desktopLanguages(settings)) {
        if (!isInstalled(engines_->preferred, code)) engines_->preferred.push_back(code);
    }
    if (options.languages.tags.empty()) {
        engines_->own = joinCodes(ownLanguages(engines_->installed));
        engines_->inUse = engines_->own;
        // The first reading of most captures is in English alone: the probe is that engine.
        if (engines_->own == "eng") {
            engines_->counted("eng", 1);
            engines_->idle["eng"].push_back(std::move(probe));
        }
        return;
    }
    std::string codes;
    for (const auto& tag : options.languages.tags) {
        const std::string code = tesseractCode(tag);
        if (code.empty() || !isInstalled(engines_->installed, code)) continue;
        if (isListed(codes, code)) continue;
        codes += (codes.empty() ? "" : "+") + code;
    }
    if (codes.empty()) codes = "eng";
    engines_->pinned = codes;
    engines_->inUse = codes;
    if (codes == "eng") {
        engines_->counted("eng", 1);
        engines_->idle["eng"].push_back(std::move(probe));
    }
}

// A recognition still running holds the engines through its own reference; a preparation is
// waited for, to the end of the engine it is making.
TesseractRecognizer::~TesseractRecognizer() {
    engines_->stopPreparing = true;
    if (preparation_) preparation_->waitForDone();
}

void TesseractRecognizer::releaseEngines() { engines_->dropIdle(); }

void TesseractRecognizer::prepareEngines() {
    if (!preparation_) {
        preparation_ = std::make_unique<QThreadPool>();
        preparation_->setMaxThreadCount(1);
        preparation_->setObjectName(QStringLiteral("recognition-engines-preparation"));
    }
    // One at a time: a second would only make what the first is making.
    if (preparation_->activeThreadCount() > 0) return;
    preparation_->start([this] {
        // Nice 10, as the module's own preparation: beside busy programs it takes little of the
        // machine, on a quiet one the engines are ready well before the selection is done. The
        // pool's thread runs nothing else, so the lowered priority touches no other work.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        try {
            prepareEnginesBlocking();
        } catch (const TextRecognitionError&) {
            // Nothing more is made ahead: the reading makes the engine again and reports why it
            // cannot.
        }
    });
}

void TesseractRecognizer::prepareEnginesBlocking() {
    std::string languages;
    {
        std::lock_guard lock(engines_->mutex);
        languages = engines_->pinned;
    }
    const bool pinned = !languages.empty();
    if (!pinned) languages = engines_->own;
    // One engine first: the layout reads with it before any line is read; then the script
    // detection's, which the lines the user's own languages read doubtfully go to (pinned
    // languages read every line themselves); then the rest of the readers, each reading its share
    // of the lines.
    engines_->prepare(languages, 1);
    if (!pinned && isInstalled(engines_->installed, kScriptDetection)) engines_->prepare(kScriptDetection, 1);
    engines_->prepare(languages, static_cast<std::size_t>(engines_->limit));
}

void TesseractRecognizer::waitForPreparation() {
    if (preparation_) preparation_->waitForDone();
}

int TesseractRecognizer::engineCount() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->made;
}

std::size_t TesseractRecognizer::engineMemoryMiB() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->heldMiB;
}

std::string TesseractRecognizer::languageCodes() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->inUse;
}

std::vector<std::string> TesseractRecognizer::installedLanguages() const { return engines_->installed; }

std::vector<std::string> TesseractRecognizer::installedLanguageData(const std::string& dataPath) {
    tesseract::TessBaseAPI engine;
    engine.SetVariable("debug_file", "/dev/null");
    std::vector<std::string> installed;
    if (engine.Init(dataPath.empty() ? nullptr : dataPath.c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0) return installed;
    engine.GetAvailableLanguagesAsVector(&installed);
    return installed;
}

void TesseractRecognizer::pinLanguages(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) {
        if (code == kScriptDetection || !isInstalled(engines_->installed, code)) continue;
        if (isListed(joined, code)) continue;
        joined += (joined.empty() ? "" : "+") + code;
    }
    std::lock_guard lock(engines_->mutex);
    engines_->pinned = joined;
    if (!joined.empty()) engines_->inUse = joined;
}

std::string TesseractRecognizer::recognizeBlocking(const QImage& image) { return read(engines_, image); }

std::string TesseractRecognizer::read(const std::shared_ptr<Engines>& engines, const QImage& image) {
    if (image.isNull()) throw TextRecognitionError("text recognition was given an empty image");
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);

    // Pinned languages read every line; otherwise the user's own lay the page out and read a
    // sample of it, which decides the page's script and language; the page is then read once in
    // those, and only the lines read doubtfully are looked at again.
    std::string primary;
    {
        std::lock_guard lock(engines->mutex);
        primary = engines->pinned;
    }
    const bool pinned = !primary.empty();
    if (!pinned) primary = engines->own;
    std::set<std::string> engineLanguages{primary};

    std::vector<LineBox> lines = engines->layoutIn(gray, primary);
    // Devanagari words at screen sizes are one shape each under their headline, which the layout
    // of other scripts' languages takes for noise and leaves out of every line: where much of the
    // page's ink is in no line, the page is laid out again with the headlines split, and that
    // layout stands where it finds more lines. (Split always, Chinese and Japanese lines came
    // out cut.)
    if (!pinned && inkOutside(gray, lines) > kMostInkOutsideLines) {
        std::vector<LineBox> split = engines->layoutIn(gray, primary, false, true);
        if (split.size() > lines.size()) lines = std::move(split);
    }
    std::vector<LineReading> readings(lines.size());
    // The languages each line was read in already: a line is read once in each.
    std::vector<std::set<std::string>> readIn(lines.size());

    // Reads the lines at `which` in each of `languageLists` at once, on a few engines side by side
    // (each list's own), each engine taking the next line left, the widest first, so that no
    // engine is left with a long line at the end. A list's readings in the order of `which`.
    // `oneEngine`: each list's lines are read by one engine, one after the other (a trial of a
    // language that may not stay loads one engine, not one for each line).
    const auto readEach = [&](const std::vector<std::string>& languageLists, const std::vector<std::size_t>& which, bool oneEngine = false) {
        std::vector<std::vector<LineReading>> fresh(languageLists.size(), std::vector<LineReading>(which.size()));
        if (which.empty()) return fresh;
        std::vector<std::size_t> order(which.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[which[a]].width > lines[which[b]].width; });
        // A list's engines, and the next of its lines to read.
        std::vector<std::size_t> team;
        std::deque<std::atomic<std::size_t>> next(languageLists.size());
        for (std::size_t l = 0; l < languageLists.size(); ++l) {
            engineLanguages.insert(languageLists[l]);
            // Engines already loaded read every line they can; a new one only its share of lines.
            const std::size_t loaded = std::min(engines->idleOf(languageLists[l]), which.size());
            const std::size_t linesEach = kLinesPerNewEngine * splitCodes(languageLists[l]).size();
            const std::size_t newEngines = (which.size() + linesEach - 1) / linesEach;
            const std::size_t workers =
                oneEngine ? 1 : std::clamp(std::max(loaded, newEngines), std::size_t{1}, static_cast<std::size_t>(engines->limit));
            team.insert(team.end(), workers, l);
        }
        std::mutex failureMutex;
        std::exception_ptr failure;
        QtConcurrent::blockingMap(&engines->pool, team, [&](const std::size_t l) {
            const std::string& languages = languageLists[l];
            std::unique_ptr<tesseract::TessBaseAPI> engine;
            int generation = 0;
            try {
                engine = engines->acquire(languages, generation);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                failure = std::current_exception();
                return;
            }
            engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            for (std::size_t taken = next[l]++; taken < order.size(); taken = next[l]++) {
                const std::size_t k = order[taken];
                const LineBox& box = lines[which[k]];
                // The engine is given the line alone (it copies what it is given; a whole screen
                // per engine was most of what reading added to the engines' memory), enlarged
                // where its text is small.
                const double enlarge = std::clamp(kReadingTextHeight / std::max(box.textHeight, 1), 1.0, kMostEnlargement);
                QImage enlarged;
                if (enlarge > 1.05) {
                    enlarged = gray.copy(box.left, box.top, box.width, box.height)
                                   .scaled(static_cast<int>(std::lround(box.width * enlarge)), static_cast<int>(std::lround(box.height * enlarge)),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    engine->SetImage(enlarged.constBits(), enlarged.width(), enlarged.height(), 1, static_cast<int>(enlarged.bytesPerLine()));
                } else {
                    engine->SetImage(gray.constBits() + box.top * gray.bytesPerLine() + box.left, box.width, box.height, 1,
                                     static_cast<int>(gray.bytesPerLine()));
                }
                LineReading& reading = fresh[l][k];
                if (engine->Recognize(nullptr) == 0) {
                    std::unique_ptr<char[]> text(engine->GetUTF8Text());
                    reading.text = trimmed(text.get());
                    reading.joined = JoinedWords::of(reading.text);
                    reading.confidence = engine->MeanTextConf();
                    std::unique_ptr<tesseract::ResultIterator> words(engine->GetIterator());
                    if (words && !words->Empty(tesseract::RIL_WORD)) {
                        do {
                            std::unique_ptr<char[]> word(words->GetUTF8Text(tesseract::RIL_WORD));
                            if (!word || !isLatinWord(word.get())) continue;
                            ++reading.words;
                            if (!words->WordIsFromDictionary()) ++reading.misses;
                        } while (words->Next(tesseract::RIL_WORD));
                    }
                    std::unique_ptr<tesseract::ResultIterator> shapes(engine->GetIterator());
                    if (shapes && !shapes->Empty(tesseract::RIL_SYMBOL)) {
                        do {
                            std::unique_ptr<char[]> symbol(shapes->GetUTF8Text(tesseract::RIL_SYMBOL));
                            if (symbol) reading.symbols.emplace_back(symbol.get(), shapes->Confidence(tesseract::RIL_SYMBOL));
                        } while (shapes->Next(tesseract::RIL_SYMBOL));
                    }
                } else {
                    reading.confidence = 0;
                }
            }
            engines->release(std::move(engine), languages, generation);
        });
        if (failure) std::rethrow_exception(failure);
        return fresh;
    };
    const auto readFresh = [&](const std::string& languages, const std::vector<std::size_t>& which, bool oneEngine = false) {
        return std::move(readEach({languages}, which, oneEngine).front());
    };
    // The same, keeping each line's best reading; `replace`: this reading stands where it has
    // any text (the page's own language over the sample's first guess).
    const auto keep = [&](const std::string& languages, const std::vector<std::size_t>& which, std::vector<LineReading> fresh,
                          bool replace = false) {
        for (std::size_t k = 0; k < which.size(); ++k) {
            const std::size_t i = which[k];
            readIn[i].insert(languages);
            const bool better = fresh[k].score() > readings[i].score() || readings[i].confidence < 0;
            if (better || (replace && !fresh[k].text.empty())) readings[i] = std::move(fresh[k]);
        }
    };
    const auto readLines = [&](const std::string& languages, std::vector<std::size_t> which, bool replace = false) {
        std::erase_if(which, [&](std::size_t i) { return readIn[i].contains(languages); });
        keep(languages, which, readFresh(languages, which), replace);
    };
    const auto textOf = [&](const std::vector<std::size_t>& which) {
        std::string text;
        for (const std::size_t i : which) text += readings[i].text + "\n";
        return text;
    };
    const auto allLines = [&] {
        std::vector<std::size_t> all(lines.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return all;
    };
    const auto unsureOf = [&](const std::vector<std::size_t>& which) {
        std::vector<std::size_t> unsure;
        for (const std::size_t i : which) {
            if (readings[i].unsureShapes()) unsure.push_back(i);
        }
        return unsure;
    };
    // The Latin language a text's function words point to: plainly one (installed or not), else
    // the likeliest installed one, the user's own keeping a tie.
    const auto latinLanguageOf = [&](const std::string& text) {
        if (std::string plain = FunctionWords::plainLanguage(text); !plain.empty()) return plain;
        std::vector<std::string> latin = splitCodes(primary);
        for (const auto& code : splitCodes(ScriptLanguages::installedFor("Latin", engines->installed, engines->preferred))) {
            if (!isListed(primary, code)) latin.push_back(code);
        }
        return FunctionWords::likeliest(text, latin);
    };
    // Whether the lines at `which` are Latin words of a language the user's do not read: three
    // in four of them missing from the dictionaries (labels and code in the user's own languages
    // keep most of their words there).
    const auto unknownLatinWords = [&](const std::vector<std::size_t>& which) {
        int words = 0, misses = 0;
        for (const std::size_t i : which) {
            words += readings[i].words;
            misses += readings[i].misses;
        }
        return words >= kLeastTrialWords && misses * 4 >= words * 3;
    };
    // The installed Latin language that reads the lines of `sample` that miss most plainly better
    // than the user's own languages read them; `primary` where none does. Only the winner's
    // engines stay after the capture.
    const auto latinTrial = [&](const std::vector<std::size_t>& sample) {
        std::vector<std::size_t> trial = sample;
        std::stable_sort(trial.begin(), trial.end(), [&](std::size_t a, std::size_t b) { return readings[a].misses > readings[b].misses; });
        if (trial.size() > kLatinTrialLines) trial.resize(kLatinTrialLines);
        int best = 0;
        for (const std::size_t i : trial) best += readings[i].score() + kPlainlyBetter;
        // The languages the latest captures were read in first: a page like one read before is
        // most likely in the same language, whose engines are loaded already.
        std::vector<std::string> candidates = splitCodes(ScriptLanguages::installedFor("Latin", engines->installed, engines->preferred));
        std::erase_if(candidates, [&](const std::string& code) { return isListed(primary, code); });
        {
            std::lock_guard lock(engines->mutex);
            std::stable_partition(candidates.begin(), candidates.end(), [&](const std::string& code) {
                return std::any_of(engines->recent.begin(), engines->recent.end(), [&](const auto& used) { return used.contains(code); });
            });
        }
        std::string winner = primary;
        std::vector<LineReading> winning;
        for (const auto& code : candidates) {
            const bool loaded = engineLanguages.contains(code);
            std::vector<LineReading> fresh = readFresh(code, trial, true);
            int score = 0;
            for (const auto& reading : fresh) score += reading.score();
            if (score > best) {
                if (winner != primary) engineLanguages.erase(winner);
                best = score;
                winner = code;
                winning = std::move(fresh);
                // Read surely, with the words in its dictionaries: the page's language.
                if (best >= kSureLine * static_cast<int>(trial.size())) break;
            } else if (!loaded) {
                engineLanguages.erase(code);
            }
        }
        if (winner != primary) keep(winner, trial, std::move(winning));
        return winner;
    };
    // Whether `code` reads a joined script.
    const auto isJoinedLanguage = [&](const std::string& code) {
        return std::any_of(std::begin(kJoinedScripts), std::end(kJoinedScripts), [&](const char* joined) {
            return isListed(ScriptLanguages::installedFor(joined, engines->installed, engines->preferred), code);
        });
    };
    // Whether every one of the '+'-joined `codes` reads Latin text.
    const auto isLatinLanguages = [&](const std::string& codes) {
        const std::string latin = ScriptLanguages::installedFor("Latin", engines->installed, engines->preferred);
        for (const auto& code : splitCodes(codes)) {
            if (!isListed(latin, code)) return false;
        }
        return true;
    };
    const auto scriptOf = [&](const std::vector<std::size_t>& which) {
        const std::vector<std::size_t> shown = repeatedForDetection(which);
        const std::string script = detectScript(engines, stacked(gray, lines, shown), meanHeight(lines, shown));
        if (isInstalled(engines->installed, kScriptDetection)) engineLanguages.insert(kScriptDetection);
        return script;
    };

    std::string used = primary;
    if (lines.empty()) {
        engines->finishCapture(engineLanguages);
        return {};
    }
    if (pinned) {
        readLines(primary, allLines());
    } else {
        // The page's script and language, from a sample of its widest lines.
        // Half the sample first: a page of another script reads slowly in the user's languages
        // (into many small wrong letters), and half of it tells already that it is one.
        const std::vector<std::size_t> sample = spreadWidest(lines, kSampleLines);
        std::vector<std::size_t> firstHalf, secondHalf;
        for (std::size_t k = 0; k < sample.size(); ++k) (k % 2 == 0 ? firstHalf : secondHalf).push_back(sample[k]);
        readLines(primary, firstHalf);
        std::string script;
        const bool firstUnsure = unsureOf(firstHalf).size() * 2 > firstHalf.size();
        if (firstUnsure) {
            std::vector<std::size_t> shown = sample;
            for (const std::size_t i : spreadWidest(lines, kMoreDetectionLines, sample)) shown.push_back(i);
            script = scriptOf(shown);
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
                const std::string codes = ScriptLanguages::installedFor(joined, engines->installed, engines->preferred);
                if (codes.empty()) continue;
                joinedScripts.push_back(joined);
                joinedCodes.push_back(splitCodes(codes).front());
            }
            const std::vector<std::vector<LineReading>> joinedReadings = readEach(joinedCodes, firstHalf, true);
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
        if (script.empty() || script == "Latin") readLines(primary, secondHalf);
        const std::string sampleText = textOf(sample);
        std::string chosen = primary;
        // The script whose languages a trial chose among: its lines are not read again in the
        // languages the trial turned down.
        std::string trialScript;
        // The trial's lines and their readings in the language it chose.
        std::vector<std::pair<LineBox, LineReading>> chosenTrial;
        const std::string scriptCodes =
            script.empty() || script == "Latin" ? std::string() : ScriptLanguages::installedFor(script, engines->installed, engines->preferred);
        if (!script.empty() && script != "Latin" && scriptCodes.empty()) {
            engines->reportMissing(ScriptLanguages::missingFor(script, sampleText, engines->installed, engines->preferred));
        } else if (!scriptCodes.empty() && !isListed(primary, splitCodes(scriptCodes).front())) {
            std::vector<std::string> candidates = splitCodes(scriptCodes);
            chosen = candidates.front();
            // Several languages of the script: a few lines read in each tell which one the page
            // is in.
            if (candidates.size() > 1) {
                if (candidates.size() > kTrialLanguages) candidates.resize(kTrialLanguages);
                const std::vector<std::size_t> trial = spreadWidest(lines, kTrialLines);
                int best = -1000;
                std::size_t bestIndex = 0;
                // Chinese is read in all its languages, at once; other scripts' one at a time, as
                // the first may leave the others out.
                std::vector<std::vector<LineReading>> trialReadings;
                if (script == "Han") trialReadings = readEach(candidates, trial);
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
                        const auto [held, challenger] = confidenceWhereDiffering(trialReadings[bestIndex], trialReadings[c]);
                        if (held >= 0 || challenger >= 0) better = challenger > held;
                    }
                    if (c == 0 || better) {
                        best = score;
                        bestIndex = c;
                        chosen = code;
                        chosenTrial.clear();
                        for (std::size_t k = 0; k < trial.size(); ++k) chosenTrial.emplace_back(lines[trial[k]], trialReadings[c][k]);
                    }
                    // The script's commonest language reads the page surely: it is the one. Not so
                    // for Chinese: simplified reads traditional characters surely, as their
                    // simplified forms, and the reverse.
                    if (script != "Han" && unsure * 2 < static_cast<int>(trial.size())) break;
                }
                trialScript = script;
            }
            // The page laid out again as its script is laid out, where its languages lay it out
            // otherwise: the user's languages leave the punctuation and line ends of Chinese and
            // Japanese out of their lines.
            if (std::find(std::begin(kLaidOutAsLatin), std::end(kLaidOutAsLatin), script) == std::end(kLaidOutAsLatin)) {
                lines = engines->layoutIn(gray, chosen);
            }
            engineLanguages.insert(chosen);
            readings.assign(lines.size(), LineReading{});
            readIn.assign(lines.size(), {});
            // A line the new layout finds as the trial read it is not read again.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                for (const auto& [box, reading] : chosenTrial) {
                    if (box.left != lines[i].left || box.top != lines[i].top || box.width != lines[i].width || box.height != lines[i].height ||
                        box.textHeight != lines[i].textHeight) {
                        continue;
                    }
                    readings[i] = reading;
                    readIn[i].insert(chosen);
                    break;
                }
            }
        } else if (const std::string language = latinLanguageOf(sampleText); !language.empty() && !isListed(primary, language)) {
            // A Latin page: its commonest words name its language.
            if (isInstalled(engines->installed, language)) {
                chosen = language;
            } else {
                engines->reportMissing(language);
            }
        } else if (language.empty() && unknownLatinWords(sample)) {
            // A Latin page whose words the user's languages do not know, and whose lines
            // (labels, names, a table) hold none of the commonest words: the lines
            // that miss most are read in each installed Latin language, and one that reads them
            // plainly better than the user's names the page's language.
            chosen = latinTrial(sample);
        }
        // The page read once, in its language.
        readLines(chosen, allLines(), chosen != primary);
        if (!isListed(used, chosen)) used += "+" + chosen;
        const auto readAgain = [&](const std::string& codes, const std::vector<std::size_t>& which) {
            if (codes.empty() || which.empty()) return;
            readLines(codes, which);
            for (const auto& code : splitCodes(codes)) {
                if (!isListed(used, code)) used += "+" + code;
            }
        };

        // Lines whose words the dictionaries lack, where the page has many: a line whose function
        // words are another installed Latin language's is read again in that language.
        std::vector<std::string> latin = splitCodes(ScriptLanguages::installedFor("Latin", engines->installed, engines->preferred));
        std::erase_if(latin, [&](const std::string& code) { return isListed(chosen, code); });
        latin.insert(latin.begin(), chosen);
        // Reads `which` again in the Latin language their function words point to; lines without
        // one (a few words, a label) tell no language: the other Latin languages the page's words
        // point to most read them together, each word in the one that reads it best.
        const auto readInOtherLatin = [&](const std::vector<std::size_t>& which) {
            std::map<std::string, std::vector<std::size_t>> byLanguage;
            std::vector<std::size_t> untold;
            for (const std::size_t i : which) {
                const std::string likeliest = FunctionWords::likeliest(readings[i].text, latin);
                if (likeliest.empty()) untold.push_back(i);
                if (!likeliest.empty() && likeliest != chosen) byLanguage[likeliest].push_back(i);
            }
            for (const auto& [code, group] : byLanguage) readAgain(code, group);
            if (!untold.empty() && latin.size() > 1) {
                std::vector<std::string> others = FunctionWords::ranked(textOf(allLines()), {latin.begin() + 1, latin.end()});
                if (others.size() > kTrialLanguages) others.resize(kTrialLanguages);
                readAgain(joinCodes(others), untold);
            }
        };
        std::string unknownLatin;
        {
            int words = 0, misses = 0;
            for (const auto& reading : readings) {
                words += reading.words;
                misses += reading.misses;
            }
            if (misses * kFewMisses > words) {
                std::vector<std::size_t> unknown;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (readings[i].unsureShapes() || readings[i].misses == 0) continue;
                    unknownLatin += readings[i].text + "\n";
                    if (mostlyLatin(readings[i].text)) unknown.push_back(i);
                }
                readInOtherLatin(unknown);
            }
        }

        // Lines still read unsurely are of another script (a selection mixing scripts, a name
        // in its own letters): the script detection names the script of the rest in each round,
        // and they are read again in its languages.
        std::vector<std::size_t> unsure = unsureOf(allLines());
        for (int round = 0; round < kDetectionRounds && !unsure.empty(); ++round) {
            const std::string lineScript = scriptOf(unsure);
            const std::size_t before = unsure.size();
            if (lineScript.empty()) {
                // Too few shapes to tell (a line or two of a joined script, as Arabic is): each
                // joined script has a go at the largest of those lines, and the best reading stays.
                // Only lines as wide as a quarter of the widest are tried: short unsure lines are
                // symbols, numbers and names more often than a script.
                int widest = 0;
                for (const LineBox& box : lines) widest = std::max(widest, box.width);
                std::vector<std::size_t> largest;
                for (const std::size_t i : unsure) {
                    if (lines[i].width * 4 >= widest) largest.push_back(i);
                }
                std::sort(largest.begin(), largest.end(), [&](std::size_t a, std::size_t b) {
                    return lines[a].width * lines[a].height > lines[b].width * lines[b].height;
                });
                if (largest.size() > kJoinedScriptLines) largest.resize(kJoinedScriptLines);
                // The script that reads those lines best together: each line's script decided on
                // its own lets a look-alike script win a line or two.
                std::string bestCode;
                std::vector<LineReading> bestReadings;
                int best = 0;
                for (const std::size_t i : largest) best += readings[i].score();
                // A page of a joined script seldom holds another: its lines read unsurely are
                // small, not of another script. The scripts are read side by side.
                std::vector<std::string> joinedCodes;
                for (const char* joined : kJoinedScripts) {
                    const std::string codes = ScriptLanguages::installedFor(joined, engines->installed, engines->preferred);
                    if (codes.empty() || isJoinedLanguage(chosen)) continue;
                    joinedCodes.push_back(splitCodes(codes).front());
                }
                std::vector<std::vector<LineReading>> joinedReadings = readEach(joinedCodes, largest, true);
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
                        std::vector<std::size_t> rest;
                        for (const std::size_t i : unsure) {
                            if (std::find(largest.begin(), largest.end(), i) == largest.end()) rest.push_back(i);
                        }
                        readAgain(bestCode, rest);
                    }
                    if (!isListed(used, bestCode)) used += "+" + bestCode;
                    // Such lines on a page of the user's script mostly carry some of it too (a
                    // comment after code, a name in a sentence): read with both, each word is
                    // read in the one that reads it best.
                    readAgain(bestCode + "+" + primary, largest);
                }
                // Or Latin words a few, of a language the page's others do not tell.
                std::vector<std::size_t> latinWords;
                for (const std::size_t i : unsure) {
                    if (readings[i].words > 0) latinWords.push_back(i);
                }
                readInOtherLatin(latinWords);
                break;
            }
            if (lineScript == "Latin") {
                unknownLatin += textOf(unsure);
                // On a page of another script, Latin lines (numbers, dates, a product's name) are
                // read in the user's own languages first, and only those they read unsurely in
                // others.
                std::vector<std::size_t> latinLines = unsure;
                if (chosen != primary && !isLatinLanguages(chosen)) {
                    readAgain(primary, latinLines);
                    latinLines = unsureOf(latinLines);
                }
                readInOtherLatin(latinLines);
            } else {
                const std::string codes = ScriptLanguages::installedFor(lineScript, engines->installed, engines->preferred);
                if (lineScript == trialScript) break;
                if (codes.empty()) {
                    engines->reportMissing(ScriptLanguages::missingFor(lineScript, textOf(unsure), engines->installed, engines->preferred));
                    break;
                }
                // The script's languages one at a time, the commonest first, each on the lines
                // the ones before still read unsurely: two languages of one script together let
                // the other's look-alike characters in, and one language reads faster than two.
                std::vector<std::size_t> left = unsure;
                std::size_t tried = 0;
                for (const auto& code : splitCodes(codes)) {
                    if (left.empty() || tried++ == kTrialLanguages) break;
                    readAgain(code, left);
                    left = unsureOf(left);
                }
            }
            unsure = unsureOf(unsure);
            if (unsure.size() == before) break;
        }
        // Latin lines of a language without data read as some installed Latin language reads
        // them: their commonest words tell the language.
        engines->reportMissing(ScriptLanguages::missingFor("Latin", unknownLatin, engines->installed, engines->preferred));
    }
    engines->finishCapture(engineLanguages);
    {
        std::lock_guard lock(engines->mutex);
        engines->inUse = used;
    }

    std::string joined;
    for (const auto& reading : readings) {
        if (reading.text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += reading.text;
    }
    return joined;
}

std::string TesseractRecognizer::detectScript(const std::shared_ptr<Engines>& engines, const QImage& gray, int lineHeight) {
    // Without the detection's data every capture is read as Latin text.
    if (!isInstalled(engines->installed, kScriptDetection)) return {};
    int generation = 0;
    auto engine = engines->acquire(kScriptDetection, generation);
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    // The detection's shapes are drawn larger than screen text: at 11-16 px it names no script,
    // or a wrong one, where the same lines drawn larger are named right. Only the doubtful lines
    // are enlarged, once.
    const double enlarge = std::clamp(kScriptLineHeight / static_cast<double>(std::max(lineHeight, 1)), 1.0, 3.0);
    const QImage shapes = enlarge > 1.0 ? gray.scaled(static_cast<int>(gray.width() * enlarge), static_cast<int>(gray.height() * enlarge),
                                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        : gray;
    engine->SetImage(shapes.constBits(), shapes.width(), shapes.height(), 1, static_cast<int>(shapes.bytesPerLine()));
    int orientation = 0;
    float orientationConfidence = 0;
    const char* scriptName = nullptr;
    float scriptConfidence = 0;
    const bool found =
        engine->DetectOrientationScript(&orientation, &orientationConfidence, &scriptName, &scriptConfidence);
    // A script named without confidence is a guess: at small sizes such guesses name scripts
    // that are not on the screen (Devanagari for Korean, Latin for Chinese).
    std::string script = found && scriptName && scriptConfidence >= kLeastScriptConfidence ? scriptName : "";
    engines->release(std::move(engine), kScriptDetection, generation);
    return script;
}

QCoro::Task<std::string> TesseractRecognizer::recognize(QImage image) {
    // The engines outlive this recogniser while a recognition runs.
    QFuture<std::string> reading =
        QtConcurrent::run([engines = engines_, image = std::move(image)] { return read(engines, image); });
    co_return co_await reading;
}

}  // namespace nuvlo::capture

