#include "NuvloEditor/CodeHighlighter.h"

#include <mutex>

#include <QFontDatabase>

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/instances.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/sourcehighlighter.h>

#include <exception>
#include <map>
#include <string_view>

namespace nuvlo::editor {

namespace {

// The colours of the paraiso-dark theme, by the token kinds of source-highlight's language files.
struct TokenColor {
    std::string_view kind;
    QRgb color;
    bool italic = false;
};
constexpr QRgb kPlain = 0xa39e9b;
constexpr TokenColor kTheme[] = {
    {"keyword", 0x815ba4},     {"type", 0xf99b15},       {"usertype", 0xfec418},  {"classname", 0xfec418},
    {"string", 0x48b685},      {"regexp", 0xef6155},     {"specialchar", 0x5bc4bf}, {"comment", 0x8d8687, true},
    {"todo", 0xfec418, true},  {"number", 0xf99b15},     {"preproc", 0xef6155},   {"symbol", kPlain},
    {"function", 0x06b6ef},    {"cbracket", kPlain},     {"variable", 0xef6155},  {"label", 0xfec418},
    {"property", 0x06b6ef},    {"value", 0x48b685},      {"attribute", 0xfec418}, {"selector", 0x815ba4},
    {"url", 0x06b6ef},         {"predef_var", 0xef6155}, {"predef_func", 0x06b6ef}, {"section", 0xfec418},
    {"name", 0xef6155},        {"date", 0x5bc4bf},       {"time", 0x5bc4bf},      {"file", 0x48b685},
    {"ip", 0x5bc4bf},          {"oldfile", 0xef6155},    {"newfile", 0x48b685},   {"difflines", 0x815ba4},
};

// Appends every piece the library formats to one styled text, in the format of its token kind.
class CollectingFormatter : public srchilite::Formatter {
public:
    CollectingFormatter(StyledText& output, QTextCharFormat format) : output_(output), format_(std::move(format)) {}

    void format(const std::string& piece, const srchilite::FormatterParams*) override {
        if (piece.empty()) return;
        const QString text = QString::fromStdString(piece);
        const int start = static_cast<int>(output_.text.size());
        output_.text += text;
        if (!output_.formats.isEmpty()) {
            auto& last = output_.formats.last();
            if (last.start + last.length == start && last.format == format_) {
                last.length += static_cast<int>(text.size());
                return;
            }
        }
        output_.formats.append({start, static_cast<int>(text.size()), format_});
    }

private:
    StyledText& output_;
    QTextCharFormat format_;
};

}  // namespace

bool CodeHighlighter::setTheme(const std::string& name) { return name == "paraiso-dark"; }

QFont CodeHighlighter::codeFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

QColor CodeHighlighter::plainColor() { return QColor::fromRgb(kPlain); }

QTextCharFormat CodeHighlighter::formatOf(const std::string& tokenKind) {
    QTextCharFormat format;
    format.setForeground(plainColor());
    for (const auto& entry : kTheme) {
        if (entry.kind == tokenKind) {
            format.setForeground(QColor::fromRgb(entry.color));
            if (entry.italic) format.setFontItalic(true);
        }
    }
    return format;
}

namespace {
// The highlighter library keeps process-wide language tables and caches with no locking of their
// own; code blocks are coloured on worker threads, one at a time through this.
std::recursive_mutex& libraryLock() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

std::string CodeHighlighter::languageFile(const std::string& language) {
    if (language.empty()) return {};
    const std::lock_guard guard(libraryLock());
    try {
        srchilite::LangMap* map = srchilite::Instances::getLangMap();
        std::string file = map->getMappedFileName(language);
        if (file.empty()) {
            std::string lower = language;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            file = map->getMappedFileName(lower);
        }
        return file;
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<StyledText> CodeHighlighter::highlight(const QString& code,
                                                     const std::optional<std::string>& language) const {
    StyledText output;
    const std::string file = language ? languageFile(*language) : std::string();
    if (file.empty()) {
        output.text = code;
        if (!code.isEmpty()) output.formats.append({0, static_cast<int>(code.size()), formatOf("normal")});
        return output;
    }
    const std::lock_guard guard(libraryLock());
    try {
        // The language manager keeps each language's compiled rules, so only the first code
        // block of a language pays for reading them.
        srchilite::HighlightStatePtr rules = srchilite::Instances::getLangDefManager()->getHighlightState(file);
        srchilite::FormatterManager formatters(
            srchilite::FormatterPtr(new CollectingFormatter(output, formatOf("normal"))));
        for (const auto& entry : kTheme) {
            formatters.addFormatter(std::string(entry.kind), srchilite::FormatterPtr(new CollectingFormatter(
                                                                 output, formatOf(std::string(entry.kind)))));
        }
        srchilite::SourceHighlighter highlighter(rules);
        highlighter.setFormatterManager(&formatters);
        highlighter.setOptimize(true);
        srchilite::FormatterParams params;
        highlighter.setFormatterParams(&params);
        const QStringList lines = code.split(QLatin1Char('\n'));
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0) {
                const int at = static_cast<int>(output.text.size());
                output.text += QLatin1Char('\n');
                output.formats.append({at, 1, formatOf("normal")});
            }
            params.start = 0;
            highlighter.highlightParagraph(lines[index].toStdString());
        }
        return output;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nuvlo::editor
