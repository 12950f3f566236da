#include "Nuvlo_Capture/Recognition/LineLayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace nuvlo::capture {

namespace {

// The script detection names a script only from a few lines' worth of shapes.
constexpr std::size_t kLeastDetectionLines = 4;

// Whether two boxes of text sit on one band of the page: overlapping over most of the smaller's
// height (words of one line share their baseline; an ascender or a descender makes a word
// taller, not lower), and at most twice as tall as each other (digits beside words that reach
// above and below them are; a box over two lines of labels, run together, is not).
bool onOneBand(const RawLine& a, const RawLine& b) {
    const int smaller = std::min(a.height(), b.height()), larger = std::max(a.height(), b.height());
    const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return 3 * overlap >= 2 * smaller && larger <= 2 * smaller;
}

RawLine unionOf(const RawLine& a, const RawLine& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The page's commonest shade: its background.
int pageBackground(const QImage& gray) {
    std::array<std::size_t, 256> shades{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) ++shades[row[x]];
    }
    return static_cast<int>(std::max_element(shades.begin(), shades.end()) - shades.begin());
}

}  // namespace

std::vector<RawLine> LineLayout::withSpecksJoined(std::vector<RawLine> raw) {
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

std::vector<RawLine> LineLayout::withWordPiecesJoined(std::vector<RawLine> lines, std::vector<RawLine> pieces) {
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

std::vector<RawLine> LineLayout::withColumnsApart(const std::vector<RawLine>& lines, const std::vector<std::vector<RawLine>>& words) {
    struct Part {
        RawLine box;
        bool split;
    };
    std::vector<Part> parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<RawLine> line = i < words.size() ? words[i] : std::vector<RawLine>{};
        if (line.size() < 2) {
            parts.push_back({lines[i], false});
            continue;
        }
        std::sort(line.begin(), line.end(), [](const RawLine& a, const RawLine& b) { return a.left < b.left; });
        std::vector<int> heights;
        for (const RawLine& word : line) heights.push_back(word.height());
        std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
        const int height = std::max(1, heights[heights.size() / 2]);
        std::vector<RawLine> groups{line.front()};
        for (std::size_t w = 1; w < line.size(); ++w) {
            if (line[w].left - groups.back().right > 2 * height) {
                groups.push_back(line[w]);
            } else {
                groups.back() = unionOf(groups.back(), line[w]);
            }
        }
        std::vector<RawLine> bands{groups.front()};
        for (std::size_t g = 1; g < groups.size(); ++g) {
            if (onOneBand(bands.back(), groups[g])) {
                bands.back() = unionOf(bands.back(), groups[g]);
            } else {
                bands.push_back(groups[g]);
            }
        }
        if (bands.size() == 1) {
            parts.push_back({lines[i], false});
            continue;
        }
        for (const RawLine& band : bands) parts.push_back({band, true});
    }
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < parts.size() && !joined; ++a) {
            for (std::size_t b = 0; b < parts.size() && !joined; ++b) {
                if (a == b || !(parts[a].split || parts[b].split)) continue;
                const RawLine& x = parts[a].box;
                const RawLine& y = parts[b].box;
                const int gap = std::max(x.left, y.left) - std::min(x.right, y.right);
                if (!onOneBand(x, y) || gap > std::min(x.height(), y.height())) continue;
                // The earlier keeps the place in reading order.
                const std::size_t kept = std::min(a, b), gone = std::max(a, b);
                parts[kept] = {unionOf(x, y), true};
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(gone));
                joined = true;
            }
        }
    }
    std::vector<RawLine> apart;
    for (const Part& part : parts) apart.push_back(part.box);
    return apart;
}

LineBox LineLayout::withMoreRoom(const LineBox& box, int width, int height) {
    const int more = std::max(2, box.textHeight / 4);
    const int left = std::max(0, box.left - more), top = std::max(0, box.top - more);
    const int right = std::min(width, box.left + box.width + more), bottom = std::min(height, box.top + box.height + more);
    return {left, top, right - left, bottom - top, box.textHeight};
}

std::vector<std::size_t> LineLayout::spreadWidest(const std::vector<LineBox>& lines, std::size_t wanted, const std::vector<std::size_t>& leaveOut) {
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

double LineLayout::inkOutside(const QImage& gray, const std::vector<LineBox>& lines) {
    const int background = pageBackground(gray);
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
            if (std::abs(row[x] - background) <= LineLayout::kInkContrast) continue;
            ++ink;
            if (!covered[static_cast<std::size_t>(y) * gray.width() + x]) ++outside;
        }
    }
    return ink == 0 ? 0.0 : static_cast<double>(outside) / static_cast<double>(ink);
}

int LineLayout::inkRuns(const QImage& gray) {
    const int background = pageBackground(gray);
    const auto isInk = [&](uchar shade) { return std::abs(shade - background) > kInkContrast; };
    int runs = 0;
    std::vector<char> inked(static_cast<std::size_t>(gray.width()));
    for (int top = 0; top < gray.height();) {
        // A band: rows holding ink, one after the other; the columns any of them inks.
        std::fill(inked.begin(), inked.end(), 0);
        int bottom = top;
        for (; bottom < gray.height(); ++bottom) {
            const uchar* row = gray.constScanLine(bottom);
            bool any = false;
            for (int x = 0; x < gray.width(); ++x) {
                if (!isInk(row[x])) continue;
                inked[static_cast<std::size_t>(x)] = 1;
                any = true;
            }
            if (!any) break;
        }
        const int height = bottom - top;
        // Its runs: inked columns apart by more than the band is high (a word's gap is a fraction
        // of it, a table's gutter more).
        int gap = -1;
        for (const char column : inked) {
            if (column) {
                if (gap < 0 || gap > height) ++runs;
                gap = 0;
            } else if (gap >= 0) {
                ++gap;
            }
        }
        top = bottom + 1;
    }
    return runs;
}

std::vector<std::size_t> LineLayout::repeatedForDetection(const std::vector<std::size_t>& which) {
    std::vector<std::size_t> repeated = which;
    while (!which.empty() && repeated.size() < kLeastDetectionLines) repeated.insert(repeated.end(), which.begin(), which.end());
    return repeated;
}

int LineLayout::meanHeight(const std::vector<LineBox>& lines, const std::vector<std::size_t>& which) {
    if (which.empty()) return 1;
    int height = 0;
    for (const std::size_t i : which) height += lines[i].height;
    return height / static_cast<int>(which.size());
}

QImage LineLayout::stacked(const QImage& gray, const std::vector<LineBox>& lines, const std::vector<std::size_t>& which) {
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

}  // namespace nuvlo::capture
