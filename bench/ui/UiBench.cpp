// UI frame costs: laying out and submitting a scrolling list of 500 text rows, and laying out a
// very long text once (then drawing it from the cached layout).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Overlay2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiFactory.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Each row is a panel holding three texts, four objects in all, and the objects counter below
// relies on that figure. The canvas is not returned; a caller reaches it from the scroll view
// through GetComponentInParent.
ScrollRect& BuildList(int rows) {
    Canvas& c = UiFactory::CreateCanvas("Canvas");
    ScrollRect& sr = UiFactory::CreateScrollView(c.gameObject().transform(), "List");
    sr.GetComponent<RectTransform>()->Stretch(20, 20, 20, 20);
    for (int i = 0; i < rows; ++i) {
        Image& row = UiFactory::CreatePanel(sr.content->transform(), "Row", Color{1, 1, 1, 0.06f});
        row.gameObject().AddComponent<LayoutElement>().preferredHeight = 40;
        Transform& t = row.gameObject().transform();
        UiFactory::CreateText(t, "Rank", "#" + std::to_string(i + 1), 18)
            .GetComponent<RectTransform>()
            ->Stretch(10, 0, 0, 0);
        // Multiplying before taking the remainder scatters the numbers: rows 0, 1 and 2 give 0,
        // 919 and 838. Since 7919 shares no factor with 1000, the first 1000 rows get different
        // names.
        UiFactory::CreateText(t, "Name", "Player " + std::to_string(i * 7919 % 1000), 18)
            .GetComponent<RectTransform>()
            ->Stretch(70, 0, 0, 0);
        UiFactory::CreateText(t, "Score", std::to_string(100000 - i * 37), 18, Color::clear(),
                              TextAnchor::MiddleRight)
            .GetComponent<RectTransform>()
            ->Stretch(0, 0, 10, 0);
    }
    return sr;
}

void BM_List500LayoutAndSubmit(benchmark::State& state) {
    Screen::Set(540, 960);
    Runtime rt;
    ScrollRect& sr = BuildList(500);
    Canvas* canvas = sr.gameObject().GetComponentInParent<Canvas>();
    render::DrawList2D list;
    canvas->BuildOverlay(list, 540, 960);  // glyphs rasterized once
    float pos = 0;
    for (auto _ : state) {
        // The check comes before the step, so rounding in the repeated sum can carry pos past 1 by
        // less than 0.01 before it starts again from 0. A full sweep takes about a hundred frames.
        pos = pos >= 1 ? 0 : pos + 0.01f;  // scrolling every frame
        sr.SetVerticalNormalizedPosition(pos);
        // Emptied every frame so that draw data does not pile up, which also leaves the counters
        // after the loop describing only the last frame.
        list.Clear();
        canvas->BuildOverlay(list, 540, 960);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.commands.size());
    state.counters["quads"] = static_cast<double>(list.indices.size() / 6);
    state.counters["objects"] = 1 + 500 * 4;
}
BENCHMARK(BM_List500LayoutAndSubmit)->Unit(benchmark::kMicrosecond);

std::string LongText(int words) {
    std::string s;
    // Nine words with their separators take 58 bytes, about 6.4 each, so 7 per word covers a long
    // text without growing the string again.
    s.reserve(static_cast<size_t>(words) * 7);
    const char* w[] = {"tournament", "score", "<b>prize</b>", "token", "player", "rules", "a", "the", "of"};
    for (int i = 0; i < words; ++i) {
        s += w[i % 9];
        // Every 17th word ends a line. The word list has 9 entries and 17 shares no factor with 9,
        // so lines start at different words and the pattern repeats only after 153.
        s += (i % 17 == 16) ? "\n" : " ";
    }
    return s;
}

void BM_LongTextLayout(benchmark::State& state) {
    Runtime rt;
    const auto runs = ParseRichText(LongText(static_cast<int>(state.range(0))));
    TextSettings st;
    st.fontSize = 20;
    LayoutText(runs, st, 480, -1, 1);  // glyphs rasterized once
    size_t lines = 0;
    for (auto _ : state) {
        TextLayout l = LayoutText(runs, st, 480, -1, 1);
        lines = l.lines.size();
        benchmark::DoNotOptimize(l.glyphs.data());
    }
    size_t chars = 0;
    for (const auto& r : runs) chars += r.text.size();
    state.counters["chars"] = static_cast<double>(chars);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LongTextLayout)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LongTextParse(benchmark::State& state) {
    const std::string s = LongText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseRichText(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_LongTextParse)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Deeply nested markup from outside (thousands of open tags) parses in linear time.
void BM_RichTextManyTags(benchmark::State& state) {
    std::string s;
    for (int i = 0; i < state.range(0); ++i) s += "<b><color=#FF0000>x";
    // The closing tags come after the last opening one, so at 20000 rounds 40000 tags are open at
    // once. Each round closes color before b, the reverse of the opening order.
    for (int i = 0; i < state.range(0); ++i) s += "</color></b>";
    for (auto _ : state) benchmark::DoNotOptimize(ParseRichText(s));
}
BENCHMARK(BM_RichTextManyTags)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A long text in a scroll view after its first layout: each frame only draws the visible lines.
void BM_LongTextCachedFrame(benchmark::State& state) {
    Screen::Set(540, 960);
    Runtime rt;
    Canvas& c = UiFactory::CreateCanvas("Canvas");
    ScrollRect& sr = UiFactory::CreateScrollView(c.gameObject().transform(), "Terms");
    sr.GetComponent<RectTransform>()->Stretch(20, 20, 20, 20);
    // 20000 words, the same as the larger BM_LongTextLayout argument, which lets the cost of a
    // cached frame be set against a full layout.
    Text& t = UiFactory::CreateText(sr.content->transform(), "Body", LongText(20000), 20, Color::clear(),
                                    TextAnchor::UpperLeft);
    (void)t;
    render::DrawList2D list;
    c.BuildOverlay(list, 540, 960);
    for (auto _ : state) {
        // Nothing is moved or changed between frames here, unlike in the list benchmark, so the
        // cached layout stays usable.
        list.Clear();
        c.BuildOverlay(list, 540, 960);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.commands.size());
    state.counters["quads"] = static_cast<double>(list.indices.size() / 6);
}
BENCHMARK(BM_LongTextCachedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
