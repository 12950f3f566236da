#pragma once

// Screens for the recognition benchmark, generated from a seed: a document, a chat, a code editor
// or a table window, dense or sparse, light or dark, in one of four kinds of face at 11, 13 or 16
// pixels, drawn at scale 1, 1.5 or 2 the way Qt draws a window (QPainter into a QImage with the
// screen's device pixel ratio), and selections whose lines are in different scripts. The text is
// drawn from the language's ScreenText; every piece of text drawn is kept, as drawn, as the
// screen's ground truth. Laying out needs a QGuiApplication (font metrics).

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ScreenLanguages.h"
#include "ScreenText.h"

namespace nuvlo::bench {

enum class ScreenLayout { document, chat, code, table, selection };
inline const char* layoutName(ScreenLayout layout) {
    switch (layout) {
    case ScreenLayout::document: return "document";
    case ScreenLayout::chat: return "chat";
    case ScreenLayout::code: return "code";
    case ScreenLayout::table: return "table";
    case ScreenLayout::selection: return "selection";
    }
    return "";
}

struct ScreenRequest {
    // Catalogue codes of the languages on the screen ("pl"; "de", "ru", "zh_CN", "en" for a mixed
    // selection); the first leads (its face, its direction).
    QStringList languages;
    ScreenLayout layout = ScreenLayout::document;
    bool dense = true;
    FontSlot slot = FontSlot::sans;
    int pixelSize = 13;  // at scale 1
    qreal scale = 1;
    bool dark = false;
    std::uint64_t seed = 1;  // the content's own seed

    QString name() const {
        return QStringLiteral("%1 %2 %3 %4 %5px x%6 %7")
            .arg(languages.join('+'), layoutName(layout), dense ? "dense" : "sparse", fontSlotName(slot))
            .arg(pixelSize)
            .arg(scale)
            .arg(dark ? "dark" : "light");
    }
};

// One piece of text as drawn: a line of a paragraph, a cell, a label.
struct DrawnRun {
    QString text;
    QRectF box;  // logical pixels; the text is drawn in it, vertically centred
    QFont font;
    QColor color;
    bool rightToLeft = false;
};

struct Screen {
    ScreenRequest request;
    QSize logicalSize;
    std::vector<std::pair<QRectF, QColor>> fills;  // chrome, bubbles, rules, drawn first in order
    std::vector<DrawnRun> runs;

    // What a perfect reading holds: every run's text.
    QStringList truth() const {
        QStringList lines;
        for (const auto& run : runs) lines.push_back(run.text);
        return lines;
    }
    // What the peer is told: the Tesseract codes of the screen's languages, '+'-joined (an
    // editor's English too).
    QString peerLanguages() const {
        QStringList codes;
        // An editor's code is English words whatever language its comments are in.
        QStringList languages = request.languages;
        if (request.layout == ScreenLayout::code && !languages.contains(QStringLiteral("en"))) languages.push_back(QStringLiteral("en"));
        for (const QString& code : languages) {
            if (const auto* language = findScreenLanguage(code); language && !codes.contains(language->tesseract)) {
                codes.push_back(language->tesseract);
            }
        }
        return codes.join('+');
    }
};

namespace detail {

struct Palette {
    QColor background, chrome, sidebar, ink, secondary, rule, bubbleMine, bubbleTheirs, header;
};

inline Palette paletteOf(bool dark) {
    if (dark) {
        return {QColor(30, 31, 36),  QColor(44, 45, 52),   QColor(36, 37, 43),  QColor(222, 222, 226), QColor(150, 152, 160),
                QColor(62, 64, 72),  QColor(38, 66, 110),  QColor(50, 52, 60),  QColor(48, 50, 58)};
    }
    return {QColor(252, 252, 252), QColor(232, 233, 238), QColor(242, 243, 246), QColor(28, 28, 32), QColor(96, 98, 108),
            QColor(208, 210, 216), QColor(214, 232, 255), QColor(236, 237, 241), QColor(238, 240, 244)};
}

// The lines `text` breaks into at `width` in `font`, by Unicode's line breaking (Thai and CJK
// between characters or words, the others at spaces), each without its trailing space.
inline QStringList wrapped(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty()) lines.push_back(part);
    }
    layout.endLayout();
    return lines;
}

class Builder {
public:
    Builder(const ScreenRequest& request, const std::map<QString, ScreenText>& texts, QSize size)
        : random_(request.seed), palette_(paletteOf(request.dark)), texts_(texts) {
        screen_.request = request;
        screen_.logicalSize = size;
        for (const QString& code : request.languages) languages_.push_back(findScreenLanguage(code));
    }

    const ScreenLanguage& language(int index = 0) const { return *languages_[static_cast<std::size_t>(index) % languages_.size()]; }
    const ScreenText& text(int index = 0) const { return texts_.at(language(index).code); }
    ScreenRandom& random() { return random_; }
    const Palette& palette() const { return palette_; }
    const ScreenRequest& request() const { return screen_.request; }
    QSize size() const { return screen_.logicalSize; }
    int px() const { return screen_.request.pixelSize; }

    // The face of `slot` for the language at `index`, falling back to the other languages' faces
    // for their characters, as a desktop's font configuration does.
    QFont font(FontSlot slot, int pixelSize, int index = 0, bool bold = false) const {
        QStringList families{language(index).family(slot)};
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            const QString other = languages_[i]->family(FontSlot::sans);
            if (!families.contains(other)) families.push_back(other);
        }
        QFont font;
        font.setFamilies(families);
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        return font;
    }
    QFont font(int index = 0) const { return font(screen_.request.slot, px(), index); }

    void fill(const QRectF& rect, const QColor& color) { screen_.fills.emplace_back(rect, color); }

    // Places `text` on the line whose top is `top` and whose height is `height`, from `x` (its
    // start edge: the left, or the right where `rightToLeft`), when it fits before `limit` (the
    // far edge); false where it does not fit.
    bool place(const QString& text, const QFont& font, const QColor& color, qreal x, qreal top, qreal height, qreal limit,
               bool rightToLeft) {
        if (text.trimmed().isEmpty()) return false;
        const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 2;
        if (rightToLeft ? x - width < limit : x + width > limit) return false;
        if (top + height > size().height()) return false;
        const QRectF box = rightToLeft ? QRectF(x - width, top, width, height) : QRectF(x, top, width, height);
        screen_.runs.push_back({text, box, font, color, rightToLeft});
        return true;
    }

    // A random message of the language at `index` that fits `width` in `font`: a label, or a
    // sentence, cut to its first line where it is wider.
    QString fitting(const QStringList& pool, const QFont& font, qreal width, bool cut) {
        const QFontMetricsF metrics(font);
        for (int attempt = 0; attempt < 12; ++attempt) {
            const QString candidate = pickFrom(random_, pool);
            if (metrics.horizontalAdvance(candidate) + 2 <= width) return candidate;
            if (cut) {
                const QStringList lines = wrapped(candidate, font, width - 4);
                if (!lines.isEmpty() && metrics.horizontalAdvance(lines.front()) + 2 <= width) return lines.front();
            }
        }
        return {};
    }

    // A paragraph: a few messages joined as a text would, broken into lines of `width`.
    QStringList paragraph(int index, const QFont& font, qreal width, int messages) {
        const ScreenText& source = text(index);
        QStringList parts;
        for (int i = 0; i < messages; ++i) parts.push_back(pickFrom(random_, source.sentences));
        return wrapped(parts.join(language(index).unspaced && language(index).code != "th" ? QString() : QStringLiteral(" ")), font, width);
    }

    Screen take() { return std::move(screen_); }

private:
    ScreenRandom random_;
    Palette palette_;
    const std::map<QString, ScreenText>& texts_;
    std::vector<const ScreenLanguage*> languages_;
    Screen screen_;
};

// Where a run of a mirrored (right-to-left) window starts: the same distance from the right.
inline qreal startEdge(qreal x, qreal width, bool rightToLeft) { return rightToLeft ? width - x : x; }
inline qreal farEdge(qreal x, qreal width, bool rightToLeft) { return rightToLeft ? width - x : x; }
inline QRectF mirrored(const QRectF& rect, qreal width, bool rightToLeft) {
    return rightToLeft ? QRectF(width - rect.right(), rect.top(), rect.width(), rect.height()) : rect;
}

inline void layoutDocument(Builder& b) {
    const bool rtl = b.language().rightToLeft;
    const qreal w = b.size().width(), h = b.size().height();
    const auto& p = b.palette();
    const qreal bar = 36, side = 240;
    b.fill(QRectF(0, 0, w, h), p.background);
    b.fill(QRectF(0, 0, w, bar), p.chrome);
    b.fill(mirrored(QRectF(0, bar, side, h - bar), w, rtl), p.sidebar);
    const QFont ui = b.font(FontSlot::sans, b.px());
    b.place(b.fitting(b.text().labels, ui, w / 2, false), ui, p.ink, startEdge(16, w, rtl), 0, bar, farEdge(w - 16, w, rtl), rtl);
    // The sidebar's entries.
    const qreal entry = b.px() * (b.request().dense ? 2.0 : 2.7);
    for (qreal y = bar + b.px(); y + entry < h; y += entry) {
        b.place(b.fitting(b.text().labels, ui, side - 36, false), ui, p.secondary, startEdge(20, w, rtl), y, entry,
                farEdge(side - 12, w, rtl), rtl);
    }
    // The text column: headings and paragraphs.
    const qreal left = side + 40;
    const qreal width = b.request().dense ? w - left - 40 : std::min(w - left - 40, b.px() * 60.0);
    const qreal line = std::round(b.px() * (b.request().dense ? 1.4 : 1.9));
    const qreal bottom = b.request().dense ? h - line : h * 0.62;
    const QFont body = b.font();
    const QFont heading = b.font(b.request().slot, static_cast<int>(std::round(b.px() * 1.4)), 0, true);
    qreal y = bar + b.px() * 2;
    while (y + line < bottom) {
        if (pick(b.random(), 3) == 0) {
            const qreal height = std::round(b.px() * 2.2);
            if (y + height >= bottom) break;
            b.place(b.fitting(b.text().labels, heading, width, false), heading, p.ink, startEdge(left, w, rtl), y, height,
                    farEdge(left + width, w, rtl), rtl);
            y += height;
        }
        for (const QString& text : b.paragraph(0, body, width, 2 + static_cast<int>(pick(b.random(), 4)))) {
            if (y + line >= bottom) break;
            b.place(text, body, p.ink, startEdge(left, w, rtl), y, line, farEdge(left + width + 2, w, rtl), rtl);
            y += line;
        }
        y += line * (b.request().dense ? 0.6 : 1.2);
    }
}

inline void layoutChat(Builder& b) {
    const bool rtl = b.language().rightToLeft;
    const qreal w = b.size().width(), h = b.size().height();
    const auto& p = b.palette();
    const qreal bar = 48, composer = 52;
    b.fill(QRectF(0, 0, w, h), p.background);
    b.fill(QRectF(0, 0, w, bar), p.chrome);
    b.fill(QRectF(0, h - composer, w, composer), p.chrome);
    const QFont ui = b.font(FontSlot::sans, b.px() + 2, 0, true);
    b.place(b.fitting(b.text().words, ui, w / 3, false), ui, p.ink, startEdge(20, w, rtl), 0, bar, farEdge(w / 2, w, rtl), rtl);
    const QFont small = b.font(FontSlot::sans, std::max(10, b.px() - 2));
    b.place(b.fitting(b.text().labels, small, w / 2, false), small, p.secondary, startEdge(24, w, rtl), h - composer, composer,
            farEdge(w - 24, w, rtl), rtl);
    const QFont body = b.font();
    const qreal line = std::round(b.px() * 1.35), pad = std::round(b.px() * 0.7);
    const qreal gap = b.px() * (b.request().dense ? 0.7 : 1.8);
    const qreal maxWidth = std::round(w * 0.58);
    qreal y = bar + b.px();
    while (true) {
        const bool mine = pick(b.random(), 2) == 0;
        const QStringList lines = b.paragraph(0, body, maxWidth - 2 * pad, 1 + static_cast<int>(pick(b.random(), 2)));
        const qreal nameHeight = mine ? 0 : std::round(small.pixelSize() * 1.6);
        const qreal height = nameHeight + lines.size() * line + 2 * pad;
        if (lines.isEmpty() || y + height + gap > h - composer) break;
        qreal widest = 0;
        for (const QString& text : lines) widest = std::max(widest, QFontMetricsF(body).horizontalAdvance(text));
        const qreal bubbleWidth = std::ceil(widest) + 2 * pad + 4;
        // Mine on the far side, theirs on the start side, as the window's direction has it.
        const qreal x = mine ? w - 20 - bubbleWidth : 20;
        if (!mine) {
            b.place(b.fitting(b.text().words, small, maxWidth, false), small, p.secondary, startEdge(x + pad, w, rtl), y, nameHeight,
                    farEdge(x + maxWidth, w, rtl), rtl);
        }
        b.fill(mirrored(QRectF(x, y + nameHeight, bubbleWidth, height - nameHeight), w, rtl), mine ? p.bubbleMine : p.bubbleTheirs);
        qreal top = y + nameHeight + pad;
        for (const QString& text : lines) {
            b.place(text, body, p.ink, startEdge(x + pad, w, rtl), top, line, farEdge(x + bubbleWidth, w, rtl), rtl);
            top += line;
        }
        y += height + gap;
    }
}

inline void layoutCode(Builder& b) {
    const qreal w = b.size().width(), h = b.size().height();
    const auto& p = b.palette();
    const qreal bar = 34;
    b.fill(QRectF(0, 0, w, h), p.background);
    b.fill(QRectF(0, 0, w, bar), p.chrome);
    const QFont mono = b.font(FontSlot::mono, b.px());
    const QFontMetricsF metrics(mono);
    const qreal column = metrics.horizontalAdvance(QLatin1Char('m'));
    const auto identifier = [&] { return pickFrom(b.random(), b.text().identifiers); };
    b.place(identifier() + "_" + identifier() + ".cpp", b.font(FontSlot::sans, b.px()), p.ink, 16, 0, bar, w, false);
    const qreal gutter = column * 6;
    b.fill(QRectF(0, bar, gutter, h - bar), p.sidebar);
    const qreal line = std::round(b.px() * (b.request().dense ? 1.35 : 1.75));
    const qreal bottom = b.request().dense ? h - line : h * 0.6;
    const bool rtl = b.language().rightToLeft;
    int number = 1 + static_cast<int>(pick(b.random(), 400));
    int indent = 0;
    for (qreal y = bar + 6; y + line < bottom; y += line, ++number) {
        b.place(QString::number(number), mono, p.secondary, gutter - column, y, line, 0, true);
        QString code;
        bool ownLanguage = false;
        switch (pick(b.random(), b.request().dense ? 8 : 11)) {
        case 0:
        case 1:
            code = b.fitting(b.text().sentences, mono, w - gutter - column * (4 + indent * 4) - 40, true);
            ownLanguage = true;
            break;
        case 2: code = QStringLiteral("auto %1 = tr(\"%2\");").arg(identifier(), b.fitting(b.text().labels, mono, w / 3, false)); break;
        case 3: code = QStringLiteral("if (%1.isEmpty() && %2 > %3) {").arg(identifier(), identifier()).arg(pick(b.random(), 100)); break;
        case 4: code = QStringLiteral("%1->%2(%3, %4);").arg(identifier(), identifier(), identifier()).arg(pick(b.random(), 1000)); break;
        case 5: code = QStringLiteral("return %1;").arg(identifier()); break;
        case 6: code = indent > 0 ? QStringLiteral("}") : QStringLiteral("void %1::%2() {").arg(identifier(), identifier()); break;
        default: break;  // a blank line
        }
        if (code.isEmpty()) continue;
        if (code == QLatin1String("}")) indent = std::max(0, indent - 1);
        if (ownLanguage) code = QStringLiteral("// ") + code;
        const qreal x = gutter + column * (2 + indent * 4);
        // A comment in a right-to-left language still starts at the line's left: the editor's
        // direction is the code's.
        b.place(code, mono, ownLanguage ? p.secondary : p.ink, x, y, line, w - 8, false);
        if (code.endsWith('{')) indent = std::min(indent + 1, 4);
        (void)rtl;
    }
}

inline void layoutTable(Builder& b) {
    const bool rtl = b.language().rightToLeft;
    const qreal w = b.size().width(), h = b.size().height();
    const auto& p = b.palette();
    const qreal bar = 40;
    b.fill(QRectF(0, 0, w, h), p.background);
    b.fill(QRectF(0, 0, w, bar), p.chrome);
    const QFont ui = b.font(FontSlot::sans, b.px());
    qreal x = 16;
    for (int i = 0; i < 3; ++i) {
        const QString label = b.fitting(b.text().labels, ui, w / 5, false);
        if (b.place(label, ui, p.ink, startEdge(x, w, rtl), 0, bar, farEdge(w - 16, w, rtl), rtl)) {
            x += QFontMetricsF(ui).horizontalAdvance(label) + 40;
        }
    }
    const int columns = b.request().dense ? 6 : 4;
    const qreal row = std::round(b.px() * (b.request().dense ? 1.9 : 2.7));
    const qreal left = 16, width = w - 32;
    // The first column (names) twice as wide as the others.
    std::vector<qreal> starts{left};
    for (int c = 0; c < columns; ++c) starts.push_back(starts.back() + width * (c == 0 ? 2.0 : 1.0) / (columns + 1));
    const QFont body = b.font();
    const QFont head = b.font(b.request().slot, b.px(), 0, true);
    const qreal pad = 8;
    const qreal bottom = b.request().dense ? h - row : h * 0.55;
    qreal y = bar + 12;
    b.fill(QRectF(left, y, width, row), p.header);
    for (int c = 0; c < columns; ++c) {
        const qreal cell = starts[c + 1] - starts[c] - 2 * pad;
        b.place(b.fitting(b.text().labels, head, cell, false), head, p.ink, startEdge(starts[c] + pad, w, rtl), y, row,
                farEdge(starts[c + 1] - pad, w, rtl), rtl);
    }
    for (y += row; y + row < bottom; y += row) {
        b.fill(QRectF(left, y + row - 1, width, 1), p.rule);
        for (int c = 0; c < columns; ++c) {
            const qreal cell = starts[c + 1] - starts[c] - 2 * pad;
            QString text;
            switch (c % 4) {
            case 0: text = b.fitting(b.text().labels, body, cell, false); break;
            case 1: text = b.fitting(b.text().words, body, cell, false); break;
            case 2: text = QString::number(static_cast<double>(pick(b.random(), 100000)) / 100.0, 'f', 2); break;
            default:
                text = QStringLiteral("%1-%2-%3")
                           .arg(2015 + pick(b.random(), 12))
                           .arg(1 + pick(b.random(), 12), 2, 10, QLatin1Char('0'))
                           .arg(1 + pick(b.random(), 28), 2, 10, QLatin1Char('0'));
                break;
            }
            b.place(text, body, p.ink, startEdge(starts[c] + pad, w, rtl), y, row, farEdge(starts[c + 1] - pad, w, rtl), rtl);
        }
    }
}

// A selection out of a page whose lines are in different languages, one language a line, each
// line in its direction.
inline void layoutSelection(Builder& b) {
    const qreal w = b.size().width(), h = b.size().height();
    const auto& p = b.palette();
    b.fill(QRectF(0, 0, w, h), p.background);
    const qreal line = std::round(b.px() * (b.request().dense ? 1.6 : 2.3));
    const int count = static_cast<int>(b.request().languages.size());
    qreal y = 12;
    for (int i = 0; y + line < h - 8; ++i, y += line) {
        const int index = i % count;
        const bool rtl = b.language(index).rightToLeft;
        const QFont font = b.font(b.request().slot, b.px(), index);
        const QString text = b.fitting(b.text(index).sentences, font, w - 40, true);
        b.place(text, font, p.ink, startEdge(20, w, rtl), y, line, farEdge(w - 20, w, rtl), rtl);
    }
}

}  // namespace detail

// The logical size of a request's window: a full 1080p screen for dense pages, a window or a
// selection's worth for the others.
inline QSize logicalSizeOf(const ScreenRequest& request) {
    switch (request.layout) {
    case ScreenLayout::document: return request.dense ? QSize(1920, 1080) : QSize(1280, 800);
    case ScreenLayout::chat: return request.dense ? QSize(1280, 1000) : QSize(900, 700);
    case ScreenLayout::code: return request.dense ? QSize(1600, 1000) : QSize(1000, 620);
    case ScreenLayout::table: return request.dense ? QSize(1600, 900) : QSize(1000, 520);
    case ScreenLayout::selection: {
        const int lines = request.dense ? 8 : 4;
        return QSize(1000, 24 + static_cast<int>(std::round(request.pixelSize * (request.dense ? 1.6 : 2.3))) * lines);
    }
    }
    return {};
}

// The screen `request` describes. `texts` holds the ScreenText of each of its languages.
inline Screen layoutScreen(const ScreenRequest& request, const std::map<QString, ScreenText>& texts) {
    detail::Builder builder(request, texts, logicalSizeOf(request));
    switch (request.layout) {
    case ScreenLayout::document: detail::layoutDocument(builder); break;
    case ScreenLayout::chat: detail::layoutChat(builder); break;
    case ScreenLayout::code: detail::layoutCode(builder); break;
    case ScreenLayout::table: detail::layoutTable(builder); break;
    case ScreenLayout::selection: detail::layoutSelection(builder); break;
    }
    return builder.take();
}

// The screen in device pixels (its logical size times its scale), drawn as Qt draws a window on a
// screen of that scale.
inline QImage renderScreen(const Screen& screen) {
    const qreal scale = screen.request.scale;
    QImage image(QSize(static_cast<int>(std::round(screen.logicalSize.width() * scale)),
                       static_cast<int>(std::round(screen.logicalSize.height() * scale))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const auto& [rect, color] : screen.fills) painter.fillRect(rect, color);
    for (const auto& run : screen.runs) {
        painter.setFont(run.font);
        painter.setPen(run.color);
        painter.setLayoutDirection(run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Not clipped to the box: a run wider than the layout measured shows, and the generator's
        // test finds its ink outside the box, instead of the truth holding letters cut off.
        painter.drawText(run.box, Qt::AlignVCenter | (run.rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine | Qt::TextDontClip,
                         run.text);
    }
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

// The mixes of scripts a selection is made of; a seed picks which are drawn.
inline const std::vector<QStringList>& selectionMixes() {
    static const std::vector<QStringList> mixes{
        {"de", "ru", "zh_CN", "en"}, {"en", "ja"}, {"fr", "ar"}, {"en", "he"},    {"pl", "uk", "el"},
        {"en", "ko", "zh_TW"},       {"vi", "th", "en"}, {"hi", "en"}, {"tr", "ru"}, {"es", "ja", "en"},
    };
    return mixes;
}

struct ScreenSetOptions {
    std::uint64_t seed = 1;
    bool full = false;
    QStringList languages;  // catalogue codes; empty: every language
};

// The requests of a benchmark run. Every language gets one window of each layout in full mode
// and one in quick mode, the layout, density, face, size and theme drawn from the seed so that
// the set covers them all; some are drawn again at 1.5 and 2 (the same text, a scaled screen);
// and selections mix scripts. A new seed gives new screens; the same seed, the same ones.
inline std::vector<ScreenRequest> screenSet(const ScreenSetOptions& options) {
    ScreenRandom random(options.seed);
    std::vector<ScreenRequest> requests;
    const std::vector<ScreenLayout> layouts{ScreenLayout::document, ScreenLayout::chat, ScreenLayout::code, ScreenLayout::table};
    const std::vector<int> sizes{11, 13, 16};
    const auto wanted = [&](const QString& code) { return options.languages.isEmpty() || options.languages.contains(code); };
    std::vector<ScreenRequest> scaled;
    int index = 0;
    const std::size_t layoutOffset = pick(random, layouts.size());
    for (const auto& language : screenLanguages()) {
        const std::size_t count = options.full ? layouts.size() : 1;
        const std::size_t first = (layoutOffset + static_cast<std::size_t>(index)) % layouts.size();
        for (std::size_t k = 0; k < count; ++k, ++index) {
            ScreenRequest request;
            request.languages = {language.code};
            request.layout = layouts[(first + k) % layouts.size()];
            request.dense = (index + static_cast<int>(pick(random, 2))) % 2 == 0;
            request.slot = request.layout == ScreenLayout::code ? FontSlot::mono : static_cast<FontSlot>(pick(random, 4));
            request.pixelSize = sizes[pick(random, sizes.size())];
            request.dark = pick(random, 2) == 0;
            request.seed = random();
            // The same text at the two larger scales: for every language in full mode, for one
            // language in four in quick mode. Drawn whether the language is wanted or not, so
            // that a run of a few languages draws the screens a run of all draws for them.
            const bool alsoScaled = k == 0 && (options.full || pick(random, 4) == 0);
            if (!wanted(language.code)) continue;
            requests.push_back(request);
            if (alsoScaled) {
                for (const qreal scale : {1.5, 2.0}) {
                    ScreenRequest larger = request;
                    larger.scale = scale;
                    scaled.push_back(larger);
                }
            }
        }
    }
    requests.insert(requests.end(), scaled.begin(), scaled.end());
    // The mix of the four scripts users capture together comes first, at 1.5; others by the seed.
    std::vector<std::size_t> mixes{0};
    std::vector<std::size_t> others;
    for (std::size_t i = 1; i < selectionMixes().size(); ++i) others.push_back(i);
    std::shuffle(others.begin(), others.end(), random);
    const std::size_t extra = options.full ? others.size() : 2;
    mixes.insert(mixes.end(), others.begin(), others.begin() + static_cast<std::ptrdiff_t>(std::min(extra, others.size())));
    for (const std::size_t mix : mixes) {
        ScreenRequest request;
        request.languages = selectionMixes()[mix];
        request.layout = ScreenLayout::selection;
        request.dense = pick(random, 2) == 0;
        request.slot = static_cast<FontSlot>(pick(random, 4));
        request.pixelSize = sizes[pick(random, sizes.size())];
        request.scale = mix == 0 ? 1.5 : std::vector<qreal>{1, 1.5, 2}[pick(random, 3)];
        request.dark = pick(random, 2) == 0;
        request.seed = random();
        if (!options.languages.isEmpty() &&
            std::none_of(request.languages.begin(), request.languages.end(), [&](const QString& code) { return wanted(code); })) {
            continue;
        }
        requests.push_back(request);
    }
    return requests;
}

}  // namespace nuvlo::bench
