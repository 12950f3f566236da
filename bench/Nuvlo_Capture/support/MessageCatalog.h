#pragma once

// The translations of a gettext message catalogue (.mo), as Debian's packages install them under
// /usr/share/locale/<language>/LC_MESSAGES: the text people read in their programs, translated by
// people, in every language a desktop offers. The recognition benchmark draws its screens from
// them, so no line is chosen by us.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace nuvlo::bench {

// The file is no message catalogue, or its tables point outside it.
class MessageCatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CatalogEntry {
    QString original;     // the message as the program's authors wrote it (the first form)
    QString translation;  // its translation (the first plural form)
};

namespace detail {

inline std::uint32_t catalogWord(const QByteArray& data, qsizetype at, bool swapped) {
    if (at < 0 || at + 4 > data.size()) throw MessageCatalogError("the catalogue's tables point outside it");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData() + at);
    return swapped ? (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3]
                   : (std::uint32_t(bytes[3]) << 24) | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[0];
}

// The first NUL-separated part of the string the table entry at `entry` describes.
inline QString catalogString(const QByteArray& data, qsizetype entry, bool swapped) {
    const std::uint32_t length = catalogWord(data, entry, swapped);
    const std::uint32_t offset = catalogWord(data, entry + 4, swapped);
    if (qsizetype(offset) + qsizetype(length) > data.size()) throw MessageCatalogError("a string lies outside the catalogue");
    QByteArray bytes = data.mid(offset, length);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

}  // namespace detail

// Every translated message of the catalogue in `data`, in the file's order; the header entry (an
// empty original) is left out. Throws MessageCatalogError.
inline std::vector<CatalogEntry> parseMessageCatalog(const QByteArray& data) {
    if (data.size() < 20) throw MessageCatalogError("too short for a message catalogue");
    const std::uint32_t magic = detail::catalogWord(data, 0, false);
    bool swapped = false;
    if (magic == 0xde120495u) {
        swapped = true;
    } else if (magic != 0x950412deu) {
        throw MessageCatalogError("not a message catalogue");
    }
    const std::uint32_t count = detail::catalogWord(data, 8, swapped);
    const std::uint32_t originals = detail::catalogWord(data, 12, swapped);
    const std::uint32_t translations = detail::catalogWord(data, 16, swapped);
    if (std::uint64_t(count) * 8 > std::uint64_t(data.size())) throw MessageCatalogError("the catalogue counts more messages than it holds");
    std::vector<CatalogEntry> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CatalogEntry entry{detail::catalogString(data, qsizetype(originals) + qsizetype(i) * 8, swapped),
                           detail::catalogString(data, qsizetype(translations) + qsizetype(i) * 8, swapped)};
        // A message with a context is stored as "context\x04message".
        if (const qsizetype separator = entry.original.indexOf(QChar(4)); separator >= 0) entry.original.remove(0, separator + 1);
        if (entry.original.isEmpty() || entry.translation.isEmpty()) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Throws MessageCatalogError when the file cannot be read or is no catalogue.
inline std::vector<CatalogEntry> readMessageCatalog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw MessageCatalogError("cannot read " + path.toStdString());
    return parseMessageCatalog(file.readAll());
}

}  // namespace nuvlo::bench
