/*
 * Keeps styled text as a list of runs, each a piece of text with one set of attributes. Text
 * enters through append(), which drops empty pieces and extends the last run when the attributes
 * are equal, so runs built by it are never empty. Changing attributes and splitting both rebuild
 * their results through append() and so keep the list compact.
 */
#include "NuvloCore/Document/AttributedText.h"

#include "OrvaneEssentials/TextHelpers.h"
#include "OrvaneEssentials/UTF8.h"

#include <algorithm>

namespace nuvlo::core {

AttributedText::AttributedText(std::string_view text, TextAttributes attributes) { append(text, attributes); }

void AttributedText::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty()) return;
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().text += text;
    } else {
        runs_.push_back(TextRun{std::string(text), attributes});
    }
}

void AttributedText::append(const AttributedText& other) {
    for (const auto& run : other.runs_) append(run.text, run.attributes);
}

void AttributedText::modifyAttributes(const std::function<void(TextAttributes&)>& change) {
    std::vector<TextRun> runs;
    // Starting again from an emptied list lets append() merge neighbours that the change made
    // equal: runs "a" and "b" given the same attributes become one run "ab".
    runs.swap(runs_);
    for (auto& run : runs) {
        change(run.attributes);
        append(run.text, run.attributes);
    }
}

void AttributedText::setPresentationIntent(const std::optional<PresentationIntent>& intent) {
    modifyAttributes([&](TextAttributes& attributes) { attributes.presentationIntent = intent; });
}

std::string AttributedText::string() const {
    std::string text;
    for (const auto& run : runs_) text += run.text;
    return text;
}

TextRange AttributedText::fullRange() const {
    std::size_t length = 0;
    for (const auto& run : runs_) length += orvane::essentials::utf16Length(run.text);
    return TextRange{0, length};
}

std::vector<AttributedText> AttributedText::split(std::string_view separator) const {
    const std::string text = string();
    // Pieces end only where a whole character equals the separator: a comma that a combining
    // mark follows is a different character.
    std::vector<std::size_t> cuts;
    const auto boundaries = orvane::essentials::characterBoundaries(text);
    // Each pair of neighbouring boundaries encloses one character, so a separator longer than one
    // character matches nothing and the whole text comes back as one piece.
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const std::string_view character(text.data() + boundaries[i], boundaries[i + 1] - boundaries[i]);
        if (character == separator) cuts.push_back(boundaries[i]);
    }

    std::vector<AttributedText> pieces;
    pieces.reserve(cuts.size() + 1);
    // Walks the runs once, handing each byte range of the text to the piece it belongs to.
    std::size_t runIndex = 0;
    std::size_t runStart = 0;
    // The run position is shared between calls and moves just forward, so slices must be asked for
    // in ascending order.
    const auto slice = [&](std::size_t from, std::size_t to) {
        AttributedText piece;
        while (runIndex < runs_.size() && runStart + runs_[runIndex].text.size() <= from) {
            runStart += runs_[runIndex].text.size();
            ++runIndex;
        }
        // Scans with copies of the position, because the last run touched may also hold the start
        // of the next piece.
        for (std::size_t k = runIndex, start = runStart; k < runs_.size() && start < to; start += runs_[k].text.size(), ++k) {
            const auto& run = runs_[k];
            const std::size_t begin = std::max(from, start);
            // With runs "ab" and "c,d" the cut is at byte 3: the first piece takes "ab" and "c",
            // the second starts at byte 4 and takes "d".
            const std::size_t end = std::min(to, start + run.text.size());
            if (begin < end) piece.append(std::string_view(run.text).substr(begin - start, end - begin), run.attributes);
        }
        return piece;
    };
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        pieces.push_back(slice(from, cut));
        from = cut + separator.size();
    }
    // The tail is added even when empty, so there is one piece more than cuts: "a,,b" gives "a",
    // an empty piece and "b", and empty text gives one empty piece.
    pieces.push_back(slice(from, text.size()));
    return pieces;
}

}  // namespace nuvlo::core
