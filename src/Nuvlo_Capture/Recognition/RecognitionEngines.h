#pragma once

// Engines are made when first needed and kept until released; each is used by one thread at a
// time. Engines differ by the languages they load ("eng+fra", "chi_sim+chi_tra", "osd" for the
// script detection); at most `limit` read at once. Idle engines of each language list are kept
// until the release, so captures in the same languages do not load them again.

#include <QImage>
#include <QThreadPool>
#include <tesseract/baseapi.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/LineLayout.h"

namespace nuvlo::capture {

class RecognitionEngines {
public:
    // The language data of Tesseract's orientation-and-script detection.
    static constexpr const char* kScriptDetection = "osd";
    // Engines reading at once: four read a page in a third of one engine's time; more cost memory
    // (an engine a language each) and, on a busy machine, CPU, for little more speed.
    static constexpr int kMostEngines = 4;
    // The memory the engines alive may hold, reading or idle, of every language and the script
    // detection's, for each engine that may read at once. Kept per language tried, a capture of
    // mixed scripts held twenty engines and a process that read screens of several languages one
    // after the other grew past a gigabyte; bounded tighter (72 MiB), a Chinese or Japanese page
    // (read in English, then in its script's languages, its unsure lines in Latin ones) loaded
    // engines again at every capture, up to half as long again. Past the bound the idle engine
    // taken out longest ago goes. One total for four readers instead, held even while every
    // engine is out, measured on Chinese and Japanese pages: 288 MiB kept their peak at 470 MiB
    // (against 600), 144 MiB at 300, but the engines made again at each capture cost a fifth to a
    // third more CPU and wall time.
    static constexpr std::size_t kEngineMiBPerReader = 96;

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
    // The one of them that reads a capture first: where they are all Latin languages, the
    // desktop's own alone (it reads English words as well, where English alone reads the
    // accents off its words, and an engine of two languages reads each line its first reads with
    // an unknown word a second time in the other); otherwise all of them, the desktop's own first.
    std::string reader;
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
    // Engines of each language list being made ahead by a preparation, and the readers waiting for
    // them: a reader that finds none idle takes one in the making rather than make another.
    std::map<std::string, int> makingAhead;
    std::map<std::string, int> awaitingAhead;
    // Raised by each release: an engine taken out before it goes back unused.
    int generation = 0;
    // The languages the latest reading used, and the languages already said to lack their data.
    std::string inUse;
    std::set<std::string> reportedMissing;
    // The engine languages of the latest captures: only theirs stay loaded between captures.
    std::deque<std::set<std::string>> recent;
    // The script the latest capture's page was read as ("Latin" for the user's own Latin
    // languages; empty where no script was decided).
    std::string recentScript;
    // The most the engines alive held at once (MiB, as heldMiB counts it) since it was last set
    // back to 0.
    std::size_t peakHeldMiB = 0;
    QThreadPool pool;  // reads line groups, one thread per engine
    // Set as the recogniser goes: a preparation still running makes no further engine.
    std::atomic<bool> stopPreparing = false;

    std::unique_ptr<tesseract::TessBaseAPI> make(const std::string& languages) const;

    // On the thread that is about to use the engine; `takenIn` is set to the generation it is
    // taken out under, for release(). Waits while the engines out hold the whole bound, so a
    // thread that holds an engine hands it back before it takes another, and for an engine of
    // `languages` a preparation is making that no other reader waits for already.
    std::unique_ptr<tesseract::TessBaseAPI> acquire(const std::string& languages, int& takenIn);

    // Hands the engine back; `generation` is the one it was taken out under.
    void release(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn);

    // Puts an engine among the idle ones of `languages`, or drops it where a release came after
    // `takenIn`; `reading`: it was out for a reading (its place is free again). Wakes the readers
    // waiting for a place or for the memory it was counted in.
    void keepIdle(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn, bool reading);

    // Drops every engine not reading now; one still reading goes when it is handed back.
    void dropIdle();

    // After a capture of a page of `script` read with engines of `languages`: the idle engines of
    // languages none of the latest captures used go. A capture in the same languages as the one
    // before loads nothing.
    void finishCapture(const std::set<std::string>& languages, const std::string& script = {});

    // Once a capture's page is known to be of `script`, unlike the latest capture's: the idle
    // engines of languages outside `used` (those the capture read with so far) go before the
    // page's own engines are made beside them. The capture's end would drop them all the same,
    // unless it used them after all; a page of the latest capture's script keeps them, as it
    // likely reads with the same engines again.
    void leaveOtherScripts(const std::string& script, const std::set<std::string>& used);

    // Makes idle engines of `languages` until `count` are idle, within the memory bound (nothing
    // else is dropped for them), and none once a reading has started. Each is counted while it is
    // made, under the generation it is made in: one a release overtook goes as it is done, as a
    // reading's engine does.
    void prepare(const std::string& languages, std::size_t count);

    // Counts `change` engines of `languages` made (or, below 0, gone); under the lock.
    void counted(const std::string& languages, int change);

    // Idle engines of `languages` now.
    std::size_t idleOf(const std::string& languages);

    // The page's text lines in reading order, as laid out by an engine of `languages`.
    // `splitHeadlines`: the headlines that join a Devanagari word's letters are split for the
    // layout, whatever the languages.
    std::vector<LineBox> layoutIn(const QImage& gray, const std::string& languages, bool enlargedLayout = false, bool splitHeadlines = false,
                                  bool findTables = true);

    // The script most of the lines of `gray` are in ("Latin", "Han", ...), as Tesseract names it;
    // empty when there is too little text to tell or no data for the detection. `lineHeight`:
    // their mean height.
    std::string detectScript(const QImage& gray, int lineHeight);

    // Tells the user, once a language, that the data of `code` is missing.
    void reportMissing(const std::string& code);
};

}  // namespace nuvlo::capture
