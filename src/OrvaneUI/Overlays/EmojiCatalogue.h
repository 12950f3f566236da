#pragma once

// The emoji the picker offers, read from the Unicode data of the system's ICU: every basic emoji
// (one code point, with its emoji presentation selector where it needs one), the keycaps and the
// flags, each with its Unicode name in lower case ("grinning face", "keycap: 1", "flag: Japan"),
// in groups after the Unicode blocks they come from. Sequences for skin tones, families and
// regional flags are left out: the picker shows one cell per emoji.

#include <QString>
#include <QStringList>

#include <vector>

namespace orvane::ui {

struct EmojiEntry {
    QString emoji;
    QString name;
    int group = 0;
};

class EmojiCatalogue {
public:
    // Read once, on first use.
    static const EmojiCatalogue& system();

    const QStringList& groups() const noexcept { return groups_; }
    // Grouped, in the order of groups(), each group in code point order.
    const std::vector<EmojiEntry>& entries() const noexcept { return entries_; }
    // The longest query the search reads; the rest of a longer one is left out. No name is
    // this long, so only pasted text is cut, and the cost of one search stays bounded.
    static constexpr int kMaxQueryLength = 64;

    // The entries whose name holds every word of `query` (case-insensitive), in catalogue
    // order; all of them for a query of no words.
    std::vector<const EmojiEntry*> matching(const QString& query) const;

private:
    EmojiCatalogue();

    QStringList groups_;
    std::vector<EmojiEntry> entries_;
    // The names case-folded once, in the order of entries_, each ended by a line break: one
    // text the search scans for a query's first word, whatever the case of query and names.
    QString foldedNames_;
    // Where each entry's folded name starts in foldedNames_.
    std::vector<qsizetype> nameStarts_;
};

}  // namespace orvane::ui
