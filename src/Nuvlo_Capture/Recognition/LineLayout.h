#pragma once

// The text lines of a page as the recogniser reads them: boxes found by the engines' layout, the
// layout's small faults mended, and the choices of lines a reading starts from.

#include <QImage>

#include <cstddef>
#include <vector>

namespace nuvlo::capture {

struct LineBox {
    // With the room around the line the line reader expects.
    int left, top, width, height;
    // The text's own height, as the layout found it.
    int textHeight;

    friend bool operator==(const LineBox&, const LineBox&) = default;
};

// A line as the layout found it, without room around it.
struct RawLine {
    int left, top, right, bottom;
    int height() const { return bottom - top; }
};

struct LineLayout {
    // A pixel this far from its background's shade is ink: the layout's measure, which the
    // line's other looks at its pixels (its polarity, its glyphs' shapes) share.
    static constexpr int kInkContrast = 64;

    // Small marks the layout leaves out of their line as lines of their own ("。", "、", a full
    // stop after a gap): where one sits on a line's baseline, next to one of its ends, it belongs
    // to that line, which is extended over it.
    static std::vector<RawLine> withSpecksJoined(std::vector<RawLine> raw);
    // The layout takes a word or two of small screen text now and then for a picture, at a line's
    // start or end, and leaves them out of the line: read without them, the line loses its words.
    // A piece on a text line's band, of about the line's height and next to one of its ends, is
    // that line's text: the line is extended over it, repeatedly, so a run of such pieces joins
    // too. Pieces elsewhere (pictures, icons apart from any line) stay out.
    static std::vector<RawLine> withWordPiecesJoined(std::vector<RawLine> lines, std::vector<RawLine> pieces);
    // Side-by-side columns whose lines do not sit at the same heights (a sidebar's labels beside
    // a page's text) are laid out as one line across the gutter wherever two of their lines
    // overlap a little: read as one line, its text is as tall as both together, and comes out as
    // garbage. The words of each line (`words[i]`, of `lines[i]`) are split where a gap wider than
    // the text's height twice over parts groups of words on different bands, each group a line
    // of its own; the bits of one column's line the layout gave to two lines (a label's capitals
    // to the line beside it, its small letters to a line of their own) are put together again,
    // as a group joins any line on its band that it overlaps or nearly touches. Lines whose
    // groups share one band (a table's row, code aligned by spaces) stay whole.
    static std::vector<RawLine> withColumnsApart(const std::vector<RawLine>& lines, const std::vector<std::vector<RawLine>>& words);
    // `box` with more room around its text, within the page (`width` x `height`): as much again
    // as the layout leaves.
    static LineBox withMoreRoom(const LineBox& box, int width, int height);

    // `wanted` of the lines (none of `leaveOut`), the widest of each stretch of the page, in
    // reading order.
    static std::vector<std::size_t> spreadWidest(const std::vector<LineBox>& lines, std::size_t wanted,
                                                 const std::vector<std::size_t>& leaveOut = {});
    // The share of the page's ink (pixels far from its commonest shade, the background) that lies
    // in none of `lines`.
    static double inkOutside(const QImage& gray, const std::vector<LineBox>& lines);

    // About how many text lines a page holds, before any layout: the runs of ink in each band of
    // inked rows, apart by more than the band's height (a table's cells, a sidebar's labels beside
    // the page's text, each a run). Lines that touch (11 px text set tight) count as one.
    static int inkRuns(const QImage& gray);

    // The script detection needs a few lines' worth of shapes: fewer lines are repeated.
    static std::vector<std::size_t> repeatedForDetection(const std::vector<std::size_t>& which);
    static int meanHeight(const std::vector<LineBox>& lines, const std::vector<std::size_t>& which);
    // The lines at `which`, one under the other on the page's background, for the script
    // detection.
    static QImage stacked(const QImage& gray, const std::vector<LineBox>& lines, const std::vector<std::size_t>& which);
};

}  // namespace nuvlo::capture
