#include "Nuvlo_Capture/Recognition/FunctionWords.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace nuvlo::capture {

namespace {

// Frequent words of each language, without their accents (a language whose data is installed
// reads them with, English without); a word two of them share counts for both (the commonest
// shared ones, "de", "la", "a", are left out: every one of them has them). "se" is as common in
// Spanish, Portuguese, French and Italian as in Czech: listed for Czech alone, it sent Spanish
// lines to Czech.
const std::map<std::string, std::set<QString>>& functionWords() {
    static const std::map<std::string, std::set<QString>> table{
        {"eng", {"the", "and", "of", "to", "is", "that", "for", "with", "this", "was", "are", "by", "from", "you", "we"}},
        {"deu", {"der", "die", "das", "und", "ist", "nicht", "mit", "auf", "wir", "ich", "sie", "den", "von", "zu", "ein", "eine", "es", "bitte"}},
        {"fra", {"le", "les", "des", "et", "est", "une", "du", "pour", "que", "vous", "nous", "dans", "sur", "pas", "au", "aux", "se"}},
        {"spa", {"el", "del", "los", "las", "y", "que", "por", "con", "para", "una", "es", "al", "su", "lo", "se"}},
        {"ita", {"il", "di", "che", "per", "gli", "della", "del", "non", "sono", "una", "con", "al", "nel", "se"}},
        {"por", {"o", "os", "do", "da", "dos", "das", "em", "um", "uma", "para", "com", "no", "na", "que", "nao", "se"}},
        {"nld", {"het", "een", "van", "en", "is", "niet", "met", "op", "voor", "zijn", "ik", "wij", "dat"}},
        {"pol", {"nie", "sie", "jest", "na", "do", "ze", "dla", "lub", "oraz", "przez", "czy", "jak", "juz", "tego", "jako", "moze", "bez", "sa", "po", "od", "aby", "jesli", "tylko"}},
        {"ces", {"je", "se", "na", "ze", "pro", "nebo", "jako", "jsou", "neni", "pri", "jak", "ktery", "ktera", "ktere", "lze", "nelze", "byl", "bylo", "tento", "muze", "do", "od", "po", "za", "jen", "jiz", "pokud", "bude", "protoze", "mezi"}},
        {"slk", {"je", "na", "pre", "alebo", "ako", "su", "pri", "ktory", "ktora", "ktore", "bol", "bolo", "tento", "do", "od", "po", "za", "len", "uz", "ak", "bude", "vo", "zo", "aj", "iba", "podla", "cez", "medzi", "vsetky", "mozete", "pretoze"}},
        {"tur", {"bir", "ve", "bu", "icin", "ile", "olarak", "degil", "cok", "daha", "gibi", "olan", "var", "yok", "veya", "mi", "her", "kadar", "sonra", "tum", "yeni", "ise"}},
        {"vie", {"cua", "va", "cac", "khong", "duoc", "cho", "nguoi", "trong", "mot", "nhung", "voi", "nay", "khi", "nhu", "tai", "thi", "hoac", "cung", "den", "tu", "bi", "se"}},
    };
    return table;
}

// A line cut at its comment, and whether what stands before the comment is code: a line is code
// where a call, an operator or a statement's end shows it; prose's own parentheses, dashes and
// numbers do not.
struct CommentedLine {
    QString before, comment;
    bool code;
};
CommentedLine splitAtComment(const QString& line) {
    static const QRegularExpression commentStart(QStringLiteral("(^|\\s)(//|#)\\s"));
    static const QRegularExpression code(
        QStringLiteral("[\\p{L}\\d_][(\\[]|->|::|(^|\\s)(=|==|!=|&&|\\|\\||[{}<>]|\\+=|-=)(\\s|$)|[;{]\\s*$"));
    const QRegularExpressionMatch commented = commentStart.match(line);
    CommentedLine split{commented.hasMatch() ? line.left(commented.capturedStart(2)) : line,
                        commented.hasMatch() ? line.mid(commented.capturedEnd(2)) : QString(), false};
    split.code = code.match(split.before).hasMatch();
    return split;
}

// The text of a line that may hold a language's words: a line of code holds identifiers, which
// are any language's words ("if (list.isEmpty() && las > 4) {", "return las;", "auto el =
// tr(...);"), and only its comment is text.
QString textOfLine(const QString& line) {
    const CommentedLine split = splitAtComment(line);
    return split.code ? split.comment : split.before + ' ' + split.comment;
}

// The words of `text`'s lines of text (not code), lower case, their accents and strokes taken off
// ("Się" -> "sie", "łódź" -> "lodz", "için" -> "icin").
QStringList plainWords(const std::string& text) {
    QString decomposed = QString::fromStdString(text).toLower().normalized(QString::NormalizationForm_D);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    static const std::map<QChar, QChar> stroked{{u'ł', u'l'}, {u'ı', u'i'}, {u'đ', u'd'}, {u'ø', u'o'}};
    for (QChar& c : decomposed) {
        if (const auto plain = stroked.find(c); plain != stroked.end()) c = plain->second;
    }
    static const QRegularExpression between(QStringLiteral("[^\\p{L}]+"));
    QStringList words;
    for (const QString& line : decomposed.split(u'\n')) words += textOfLine(line).split(between, Qt::SkipEmptyParts);
    return words;
}

std::map<std::string, int> hitsOf(const QStringList& words, const std::vector<std::string>& codes) {
    std::map<std::string, int> hits;
    for (const auto& code : codes) {
        const auto row = functionWords().find(code);
        if (row == functionWords().end()) continue;
        for (const QString& word : words) hits[code] += row->second.contains(word) ? 1 : 0;
    }
    return hits;
}

}  // namespace

std::vector<std::string> FunctionWords::ranked(const std::string& text, const std::vector<std::string>& codes) {
    std::map<std::string, int> hits = hitsOf(plainWords(text), codes);
    std::vector<std::string> ranked = codes;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const std::string& a, const std::string& b) { return hits[a] > hits[b]; });
    return ranked;
}

std::string FunctionWords::likeliest(const std::string& text, const std::vector<std::string>& codes) {
    std::map<std::string, int> hits = hitsOf(plainWords(text), codes);
    std::string best;
    int most = 0;
    for (const auto& code : codes) {
        if (hits[code] > most) {
            most = hits[code];
            best = code;
        }
    }
    return best;
}

bool FunctionWords::isCode(const std::string& line) { return splitAtComment(QString::fromStdString(line)).code; }

int FunctionWords::hits(const std::string& text, const std::string& code) { return hitsOf(plainWords(text), {code})[code]; }

std::vector<std::string> FunctionWords::languages() {
    std::vector<std::string> codes;
    for (const auto& row : functionWords()) codes.push_back(row.first);
    return codes;
}

std::string FunctionWords::plainLanguage(const std::string& text) {
    // Only the words of one language tell it: Polish and Czech share "na", "do" and "po".
    std::map<QString, int> languagesOf;
    for (const auto& row : functionWords()) {
        for (const QString& word : row.second) ++languagesOf[word];
    }
    std::map<std::string, int> hits;
    for (const QString& word : plainWords(text)) {
        if (const auto shared = languagesOf.find(word); shared == languagesOf.end() || shared->second != 1) continue;
        for (const auto& row : functionWords()) hits[row.first] += row.second.contains(word) ? 1 : 0;
    }
    std::string best;
    int most = 0, next = 0;
    for (const auto& [code, count] : hits) {
        if (count > most) {
            next = most;
            most = count;
            best = code;
        } else {
            next = std::max(next, count);
        }
    }
    return most >= kLeastHits && most >= 2 * next ? best : std::string();
}

}  // namespace nuvlo::capture
