#pragma once

// The words of a Hunspell dictionary (/usr/share/hunspell/<name>.dic), as Debian's hunspell-xx
// packages install them: the stems only (the affix rules are not applied), decoded from the
// character set the dictionary's .aff names (several are not UTF-8: ISO8859-2 for Polish,
// KOI8-R for some Russian ones, TIS-620 for Thai).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace nuvlo::bench {

class WordListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The character set a .aff file names on its SET line; UTF-8 when it names none.
inline QByteArray dictionaryCharset(const QByteArray& affix) {
    for (const QByteArray& line : affix.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("SET ") || trimmed.startsWith("SET\t")) return trimmed.mid(4).trimmed();
    }
    return "UTF-8";
}

// `bytes` in `charset`, as UTF-16; throws WordListError when the system cannot convert it.
inline QString decodeCharset(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray upper = charset.toUpper();
    if (upper == "UTF-8" || upper == "UTF8") return QString::fromUtf8(bytes);
    iconv_t converter = iconv_open("UTF-8", charset.constData());
    if (converter == reinterpret_cast<iconv_t>(-1)) throw WordListError("no conversion from " + charset.toStdString());
    std::string out(static_cast<std::size_t>(bytes.size()) * 4 + 16, '\0');
    QByteArray in = bytes;
    char* inPointer = in.data();
    std::size_t inLeft = static_cast<std::size_t>(in.size());
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte the set does not define: skipped, as a spelling checker would never offer it.
            ++inPointer;
            --inLeft;
        }
    }
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

// The stems of a .dic file's text (its first line counts them; "word/FLAGS" and morphological
// fields after a tab or space are cut).
inline QStringList parseDictionaryWords(const QString& text) {
    QStringList words;
    const QStringList lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString word = lines[i];
        // A slash escaped with a backslash belongs to the word; the few such words are left out.
        if (word.contains(QLatin1String("\\/"))) continue;
        if (const qsizetype end = word.indexOf(QRegularExpression(QStringLiteral("[/\\t ]"))); end >= 0) word.truncate(end);
        word = word.trimmed();
        if (!word.isEmpty()) words.push_back(word);
    }
    return words;
}

// The words of the dictionary `name` ("pl_PL") in `folder`; throws WordListError.
inline QStringList readWordList(const QString& folder, const QString& name) {
    QFile dictionary(folder + '/' + name + ".dic");
    QFile affix(folder + '/' + name + ".aff");
    if (!dictionary.open(QIODevice::ReadOnly)) throw WordListError("no dictionary " + dictionary.fileName().toStdString());
    const QByteArray charset = affix.open(QIODevice::ReadOnly) ? dictionaryCharset(affix.readAll()) : QByteArray("UTF-8");
    return parseDictionaryWords(decodeCharset(dictionary.readAll(), charset));
}

}  // namespace nuvlo::bench
