/*
 * Lays out text in stages over one flat list of characters: pick a face for each, cut for the
 * ellipsis, choose line ranges, place glyphs and carets, then align. Work is done in pixels until
 * the last stage, which multiplies by the inverse scale to return canvas units. An index into the
 * list is also the character index used by lines, glyphs and carets, so the list must be final
 * before lines are broken.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

// The run pointer refers into the caller's vector, which must stay unchanged during layout. A null
// face gives no advance and no glyph.
struct Item {
    char32_t c;
    FontFace* face;
    const RichRun* run;
};

// The no-break space is absent, so words joined by it stay together; a zero-width space allows a
// break without showing a gap.
bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x200B;
}

}  // namespace

TextLayout LayoutText(const std::vector<RichRun>& runs, const TextSettings& s, float rectWidth,
                      float rectHeight, float pixelScale) {
    TextLayout out;
    // Written as a negated test so that NaN is caught along with zero and negatives; the scale is
    // divided by later.
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = 1;
    FontLibrary& lib = FontLibrary::Instance();
    const auto faceFor = [&](const RichRun* r) {
        int style = static_cast<int>(s.fontStyle);
        // Style is handled as bits, 1 for bold and 2 for italic, so tags add to the label's own
        // style and cannot remove it.
        if (r && r->bold) style |= 1;
        if (r && r->italic) style |= 2;
        float size = r && r->size > 0 ? r->size : s.fontSize;
        if (!std::isfinite(size) || size <= 0) size = 1;  // a bad setting draws tiny text, never crashes
        size = std::min(size, 1000.0f);
        // Faces come in whole pixel sizes: 14 units at scale 1.5 asks for 21.
        return lib.Face(static_cast<FontStyle>(style),
                        static_cast<int>(std::lround(std::clamp(size * pixelScale, 1.0f, 2048.0f))));
    };
    FontFace* baseFace = faceFor(nullptr);

    std::vector<Item> items;
    size_t total = 0;
    for (const auto& r : runs) total += r.text.size();
    items.reserve(total);
    for (const auto& r : runs) {
        FontFace* f = faceFor(&r);
        // A carriage return becomes a space instead of being dropped. In a CR LF pair it then sits
        // at the line's end, where it does not count towards the visible width.
        for (char32_t c : r.text) items.push_back({c == U'\r' ? U' ' : c, f, &r});
    }
    const auto advance = [&](const Item& it) {
        return it.face && it.c != U'\n' ? it.face->Get(it.c).advance : 0.0f;
    };
    const float maxW = rectWidth * pixelScale;
    bool cut = false;
    if (s.horizontalOverflow == HorizontalWrapMode::Ellipsis) {
        // One line: line breaks read as spaces; what does not fit is replaced by the ellipsis.
        float w = 0;
        for (auto& it : items) {
            if (it.c == U'\n') it.c = U' ';
            w += advance(it);
        }
        // The 0.01 pixel slack absorbs float rounding, so text given exactly its measured width is
        // not cut.
        if (rectWidth >= 0 && w > maxW + 0.01f && !items.empty()) {
            // The tail is set aside while w still includes its width, so only the head is
            // shortened. If the tail covers the whole text, the head is empty and the ellipsis
            // comes first, even when the result is too wide.
            const size_t keep = std::min(items.size(), static_cast<size_t>(std::max(0, s.ellipsisTail)));
            std::vector<Item> tail(items.end() - static_cast<std::ptrdiff_t>(keep), items.end());
            items.resize(items.size() - keep);
            // The ellipsis takes the face and colour of the last head character before trimming.
            // The list was not empty, so an empty head means the tail has a front.
            const Item last = items.empty() ? tail.front() : items.back();
            const Item dots{U'\u2026', last.face, last.run};
            const float dotsW = advance(dots);
            // With maxW 100, w 130 and a 10-pixel ellipsis, characters go until w is about 90 or
            // the head runs out.
            while (!items.empty() && w + dotsW > maxW + 0.01f) {
                w -= advance(items.back());
                items.pop_back();
            }
            while (!items.empty() && IsBreakSpace(items.back().c)) items.pop_back();
            items.push_back(dots);
            items.insert(items.end(), tail.begin(), tail.end());
            cut = true;
        }
    }
    const int n = static_cast<int>(items.size());
    // After a cut this counts the kept characters and the ellipsis, not the source text.
    out.charCount = n;
    out.elided = cut;

    // Line breaks (in pixels).
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && rectWidth >= 0;
    std::vector<std::pair<int, int>> lineRanges;  // [start, end) character ranges
    {
        // breakAt is the index just after the line's latest break space, and xAtBreak is the pen
        // position there; -1 means no break yet.
        int start = 0, breakAt = -1;
        float x = 0, xAtBreak = 0;
        for (int i = 0; i < n; ++i) {
            const char32_t c = items[i].c;
            if (c == U'\n') {
                // A newline belongs to the line it ends, so "a\n" gives the ranges [0,2) and
                // [2,2).
                lineRanges.emplace_back(start, i + 1);
                start = i + 1;
                x = 0;
                breakAt = -1;
                continue;
            }
            const float a = advance(items[i]);
            // Spaces may hang past the edge without wrapping. Requiring i > start leaves at least
            // one character on each line, so a very narrow rect still makes progress.
            if (wrap && !IsBreakSpace(c) && x + a > maxW + 0.01f && i > start) {
                if (breakAt > start) {
                    lineRanges.emplace_back(start, breakAt);
                    start = breakAt;
                    // The part of the word already measured moves down with its width: x 90 with a
                    // break at 70 continues from 20.
                    x -= xAtBreak;
                } else {
                    lineRanges.emplace_back(start, i);
                    start = i;
                    x = 0;
                }
                breakAt = -1;
            }
            x += a;
            if (IsBreakSpace(c)) {
                breakAt = i + 1;
                xAtBreak = x;
            }
        }
        // Added even when nothing is left, so empty text still has one line and a caret.
        lineRanges.emplace_back(start, n);
    }

    // Positions.
    const float inv = 1.0f / pixelScale;
    const float rectH = rectHeight * pixelScale;
    float top = 0;
    out.glyphs.reserve(static_cast<size_t>(n));
    out.caretX.assign(static_cast<size_t>(n) + 1, 0.0f);
    out.caretLine.assign(static_cast<size_t>(n) + 1, 0);
    for (const auto& [ls, le] : lineRanges) {
        // An empty line has no characters to measure, so it uses the base face; other lines use
        // the tallest faces they contain.
        int ascent = baseFace ? baseFace->ascent() : 0;
        int skip = baseFace ? baseFace->lineSkip() : 0;
        if (le > ls) {
            ascent = 0;
            skip = 0;
            for (int i = ls; i < le; ++i)
                if (items[i].face) {
                    ascent = std::max(ascent, items[i].face->ascent());
                    skip = std::max(skip, items[i].face->lineSkip());
                }
        }
        const float height = std::round(skip * s.lineSpacing);
        // The first line stays even if it is taller than the rect. With 20-pixel lines in a
        // 40-pixel rect, two fit and the third, ending at 60, stops the loop.
        if (s.verticalOverflow == VerticalWrapMode::Truncate && rectHeight >= 0 && !out.lines.empty() &&
            top + height > rectH + 0.5f) {
            out.truncated = true;
            break;
        }
        TextLine line;
        line.top = top;
        line.height = height;
        line.firstGlyph = static_cast<int>(out.glyphs.size());
        line.firstChar = ls;
        line.charEnd = le;
        const float baseline = top + static_cast<float>(ascent);
        float x = 0, visibleW = 0;
        for (int i = ls; i < le; ++i) {
            const Item& it = items[i];
            out.caretX[i] = x;
            out.caretLine[i] = static_cast<int>(out.lines.size());
            if (it.c == U'\n' || !it.face) continue;
            const Glyph& g = it.face->Get(it.c);
            // A glyph without pixels, such as a space, gets no quad but still moves the pen.
            if (g.w > 0) {
                LaidGlyph lg;
                lg.quad = {x + g.x, baseline + g.y, static_cast<float>(g.w), static_cast<float>(g.h)};
                lg.uv0 = g.uv0;
                lg.uv1 = g.uv1;
                lg.page = g.page;
                lg.hasColor = it.run->color.has_value();
                if (lg.hasColor) lg.color = *it.run->color;
                lg.charIndex = i;
                out.glyphs.push_back(lg);
            }
            x += g.advance;
            // Trailing spaces stay out of the line width, so they do not shift centred or
            // right-aligned text.
            if (!IsBreakSpace(it.c)) visibleW = x;
        }
        line.width = visibleW;
        line.glyphEnd = static_cast<int>(out.glyphs.size());
        out.caretX[le] = x;  // overwritten by the next line's start when that line exists
        out.caretLine[le] = static_cast<int>(out.lines.size());
        out.lines.push_back(line);
        out.width = std::max(out.width, visibleW);
        top += height;
    }
    out.height = top;

    // Alignment, then units.
    const int col = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    // Without a width limit, lines align against the widest one.
    const float boxW = rectWidth >= 0 ? maxW : out.width;
    const float boxH = rectHeight >= 0 ? rectH : out.height;
    // Anchors run row by row: MiddleRight is 5, so column 2 and row 1. A 100-pixel box with 60
    // pixels of text moves down 20; text taller than the box gets a negative shift. Rounding keeps
    // whole-pixel offsets.
    const float dy = row == 0 ? 0 : std::round(row == 1 ? (boxH - out.height) / 2 : boxH - out.height);
    std::vector<float> lineDx(out.lines.size());
    for (size_t li = 0; li < out.lines.size(); ++li) {
        auto& line = out.lines[li];
        const float dx = col == 0 ? 0 : std::round(col == 1 ? (boxW - line.width) / 2 : boxW - line.width);
        lineDx[li] = dx;
        for (int gi = line.firstGlyph; gi < line.glyphEnd; ++gi) {
            Rect& q = out.glyphs[gi].quad;
            q = {(q.x + dx) * inv, (q.y + dy) * inv, q.width * inv, q.height * inv};
        }
        line.x = dx * inv;
        line.top = (line.top + dy) * inv;
        line.height *= inv;
        line.width *= inv;
    }
    const int lastChar = out.lines.empty() ? 0 : out.lines.back().charEnd;
    // Must run upwards: parked entries copy the caret at lastChar, which by then is aligned and in
    // units.
    for (int i = 0; i <= n; ++i) {
        if (i > lastChar) {  // truncated away: park at the end of the last line
            out.caretX[i] = out.caretX[lastChar];
            out.caretLine[i] = out.caretLine[lastChar];
            continue;
        }
        const int li = std::min(out.caretLine[i], static_cast<int>(out.lines.size()) - 1);
        out.caretX[i] = (out.caretX[i] + (li >= 0 ? lineDx[li] : 0)) * inv;
    }
    out.width *= inv;
    out.height *= inv;
    return out;
}

}  // namespace engine::ui
