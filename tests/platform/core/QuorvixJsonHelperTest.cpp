#include "platform/core/QuorvixJsonHelper.h"

#include <gtest/gtest.h>

using platform::QuorvixJsonHelper;

namespace {

struct Inner {
    int n = 0;
    template <class V>
    void Fields(V& v) {
        v("n", n);
    }
};

// Has a member for each kind of value tried here. The text and count defaults are neither empty
// nor zero, so an untouched field can be told from one that was reset.
struct Sample {
    std::string text = "keep";
    int count = 5;
    std::int64_t big = 0;
    float ratio = 0;
    bool flag = false;
    // Starts with a value and not empty, so that a JSON null visibly clears it while an absent
    // name leaves the 0.
    std::optional<int> maybe = 0;
    std::optional<Inner> inner;
    std::vector<Inner> items;
    std::optional<std::map<std::string, std::string>> meta;
    nlohmann::json anything;
    template <class V>
    void Fields(V& v) {
        v("text", text);
        v("count", count);
        v("big", big);
        v("ratio", ratio);
        v("flag", flag);
        v("maybe", maybe);
        v("inner", inner);
        v("items", items);
        v("meta", meta);
        v("anything", anything);
    }
};

}  // namespace

TEST(QuorvixJsonHelper, DecodesByNameIgnoringUnknownAndKeepingDefaults) {
    const auto s = QuorvixJsonHelper::FromJson<Sample>(
        R"({"unknown":{"deep":[1,2]},"count":7,"big":9007199254740993,"ratio":2,"flag":true,
            "inner":{"n":3,"x":1},"items":[{"n":1},null,{"n":2}],"meta":{"level":"4"},"anything":[true]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text, "keep");
    EXPECT_EQ(s->count, 7);
    // This is 2^53 + 1, which a double cannot hold, so the number must not pass through floating
    // point on its way.
    EXPECT_EQ(s->big, 9007199254740993LL);
    EXPECT_EQ(s->ratio, 2.0f);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->maybe, 0);
    ASSERT_TRUE(s->inner);
    EXPECT_EQ(s->inner->n, 3);
    ASSERT_EQ(s->items.size(), 3u);
    // A null element keeps its place in the list and becomes an Inner with defaults. Dropping it
    // would shift the items after it.
    EXPECT_EQ(s->items[1].n, 0);
    EXPECT_EQ(s->meta->at("level"), "4");
    EXPECT_EQ(s->anything, nlohmann::json::parse("[true]"));
}

TEST(QuorvixJsonHelper, NullClearsOptionalsAndLeavesPlainFieldsAtDefault) {
    const auto s =
        QuorvixJsonHelper::FromJson<Sample>(R"({"text":null,"count":null,"maybe":null,"inner":null})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text, "keep");
    EXPECT_EQ(s->count, 5);
    EXPECT_FALSE(s->maybe.has_value());
    EXPECT_FALSE(s->inner.has_value());
}

TEST(QuorvixJsonHelper, BadTextsAndWrongTypesFailWithoutThrowing) {
    // Texts and numbers are converted only when nothing is lost. "7.5" is not whole and " 7" has a
    // space. 4294967296 is 2^32, too large for count, and 9223372036854775808 is 2^63, one more
    // than big can hold. 1e300 is beyond a float, and true or false as text must be in lower case.
    const char* bad[] = {
        "",
        "   ",
        "null",
        "[1]",
        "\"text\"",
        "{\"count\":1",
        "{\"count\":\"seven\"}",
        "{\"count\":\"7.5\"}",
        "{\"count\":\" 7\"}",
        "{\"count\":1.5}",
        "{\"count\":4294967296}",
        "{\"text\":[5]}",
        "{\"text\":{}}",
        "{\"flag\":1}",
        "{\"flag\":\"yes\"}",
        "{\"flag\":\"True\"}",
        "{\"inner\":[]}",
        "{\"items\":{}}",
        "{\"items\":[5]}",
        "{\"meta\":{\"a\":[1]}}",
        "{\"ratio\":\"one\"}",
        "{\"ratio\":\"1e300\"}",
        "{\"ratio\":1e300}",
        "{\"big\":9223372036854775808}",
        "{\"big\":9.3e18}",
        "not json at all",
        "{\"count\":1}trailing",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(QuorvixJsonHelper::FromJson<Sample>(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    QuorvixJsonHelper::FromJson<Sample>(R"({"inner":{"n":"x"}})", &error);
    // The error gives the path through the nested struct, so a bad field can be found in a large
    // reply.
    EXPECT_NE(error.find("inner.n"), std::string::npos) << error;
}

// A server that writes a number as text (or the other way round), or success as a JSON boolean,
// still gets its reply read; the forms are the obvious ones only.
TEST(QuorvixJsonHelper, ScalarsAreReadInTheirObviousOtherForm) {
    struct Case {
        const char* json;
        std::string text;
        int count;
        float ratio;
        bool flag;
    };
    // Each row sets one field, and the others must keep keep, 5, 0 and false. A zero fraction is
    // harmless in both directions: 7.0 becomes "7" and "4.0" becomes 4.
    const Case cases[] = {
        {R"({"text":5})", "5", 5, 0, false},
        {R"({"text":-12})", "-12", 5, 0, false},
        {R"({"text":2.5})", "2.5", 5, 0, false},
        {R"({"text":7.0})", "7", 5, 0, false},
        {R"({"text":true})", "true", 5, 0, false},
        {R"({"text":false})", "false", 5, 0, false},
        {R"({"count":"7"})", "keep", 7, 0, false},
        {R"({"count":"-3"})", "keep", -3, 0, false},
        {R"({"count":"4.0"})", "keep", 4, 0, false},
        {R"({"ratio":"1.25"})", "keep", 5, 1.25f, false},
        {R"({"ratio":"3"})", "keep", 5, 3, false},
        {R"({"flag":"true"})", "keep", 5, 0, true},
        {R"({"flag":"false"})", "keep", 5, 0, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto s = QuorvixJsonHelper::FromJson<Sample>(c.json, &error);
        ASSERT_TRUE(s.has_value()) << c.json << ": " << error;
        EXPECT_EQ(s->text, c.text) << c.json;
        EXPECT_EQ(s->count, c.count) << c.json;
        EXPECT_FLOAT_EQ(s->ratio, c.ratio) << c.json;
        EXPECT_EQ(s->flag, c.flag) << c.json;
    }
}

TEST(QuorvixJsonHelper, DeeplyNestedInputIsRejectedWithoutCrashing) {
    // A hundred thousand levels could exhaust the stack of a recursive parser, so the depth has to
    // be refused with an error. The limit lies somewhere above the 101 levels accepted below.
    const std::string deep = "{\"anything\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string error;
    EXPECT_FALSE(QuorvixJsonHelper::FromJson<Sample>(deep, &error).has_value());
    EXPECT_EQ(error, "nested too deeply");
    // Brackets inside texts are not nesting.
    const std::string brackets = R"({"text":")" + std::string(1000, '[') + R"(\"{{"})";
    ASSERT_TRUE(QuorvixJsonHelper::FromJson<Sample>(brackets).has_value());
    EXPECT_EQ(QuorvixJsonHelper::FromJson<Sample>(brackets)->text, std::string(1000, '[') + "\"{{");
    const std::string nested = "{\"anything\":" + std::string(100, '[') + std::string(100, ']') + "}";
    EXPECT_TRUE(QuorvixJsonHelper::FromJson<Sample>(nested).has_value());
    // Here the closing brackets are absent, so the depth must not be judged from balanced pairs.
    const std::string truncated = "{\"anything\":" + std::string(100000, '[');
    EXPECT_FALSE(QuorvixJsonHelper::FromJson<Sample>(truncated).has_value());
}

TEST(QuorvixJsonHelper, WritesEveryFieldInOrderAsAscii) {
    Sample s;
    // The two UTF-8 bytes C3 A9 are one character, U+00E9, and come out as a single escape.
    s.text = "Jos\xC3\xA9";
    // Emptied because its default is 0. An empty optional is written as null and not left out.
    s.maybe.reset();
    EXPECT_EQ(QuorvixJsonHelper::ToJson(s),
              R"({"text":"Jos\u00e9","count":5,"big":0,"ratio":0.0,"flag":false,"maybe":null,"inner":null,)"
              R"("items":[],"meta":null,"anything":null})");
}

// A list longer than the cap keeps its first kMaxListItems elements, at every depth; the rest is
// dropped while the text is read, so a long reply never becomes a large document.
TEST(QuorvixJsonHelper, ListsAreCutAtTheCapWhileTheyAreRead) {
    const size_t n = platform::kMaxListItems + 500;
    std::string items, nested;
    for (size_t i = 0; i < n; ++i) {
        items += std::string(i ? "," : "") + R"({"n":)" + std::to_string(i) + "}";
        nested += std::string(i ? "," : "") + "[" + std::to_string(i) + "]";
    }
    auto s = platform::QuorvixJsonHelper::FromJson<Sample>(R"({"count":1,"items":[)" + items +
                                                           R"(],"anything":[)" + nested + R"(],"text":"after"})");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->items.size(), platform::kMaxListItems);
    EXPECT_EQ(s->items.back().n, static_cast<int>(platform::kMaxListItems) - 1);
    EXPECT_EQ(s->anything.size(), platform::kMaxListItems);
    EXPECT_EQ(s->text, "after");  // what follows the long list is still read
    EXPECT_EQ(s->count, 1);
}
