// The browser build's command line from its page's address query (app::ArgumentsFromQuery): the
// options the test harness drives the page with, checked by the same parser as the desktop's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vanto/AppOptions.h"

namespace {

using Args = std::vector<std::string>;

// Options keep the order of their keys in the query. In these cases a flow or autoplay=1 also puts
// --headless in front of its own option, autoplay=0 adds nothing, a bare verbose becomes a flag
// without a value, and the empty piece between two ampersands is skipped.
TEST(PageQuery, KnownKeysBecomeOptions) {
    struct Case {
        const char* query;
        Args args;
    };
    const Case cases[] = {
        {"", {"vanto"}},
        {"?", {"vanto"}},
        {"?seed=7", {"vanto", "--seed", "7"}},
        {"?flow=first-start", {"vanto", "--headless", "--flow", "first-start"}},
        {"?flow=login&flow-arg=email%3Da%40b.c&seed=3",
         {"vanto", "--headless", "--flow", "login", "--flow-arg", "email=a@b.c", "--seed", "3"}},
        {"?autoplay=1&runs=5&seed=2", {"vanto", "--headless", "--autoplay", "--runs", "5", "--seed", "2"}},
        {"?autoplay=0", {"vanto"}},
        {"?verbose&scene=Main", {"vanto", "--verbose", "--scene", "Main"}},
        {"?tune=car.speed%3D12.5&&frames=30", {"vanto", "--tune", "car.speed=12.5", "--frames", "30"}},
        {"?scene=a+b%2", {"vanto", "--scene", "a b%2"}},  // '+' is a space; a cut escape stays as it is
    };
    for (const auto& c : cases) EXPECT_EQ(app::ArgumentsFromQuery(c.query, "vanto"), c.args) << c.query;
}

TEST(PageQuery, UnknownKeysAreListedNotPassed) {
    std::vector<std::string> ignored;
    // Only the names of refused keys are collected, in query order and without their values; x is
    // listed although it has no value.
    const auto args = app::ArgumentsFromQuery("?config=/etc/passwd&seed=1&shots=/tmp&x", "vanto", &ignored);
    EXPECT_EQ(args, (Args{"vanto", "--seed", "1"}));
    EXPECT_EQ(ignored, (Args{"config", "shots", "x"}));
}

TEST(PageQuery, ParsedLikeTheCommandLine) {
    const auto args = app::ArgumentsFromQuery("?flow=first-start&seed=9", "vanto");
    // argv only borrows the characters of the strings in args, so args must stay alive and
    // unchanged until ParseOptions returns.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    app::AppOptions o;
    std::string error;
    ASSERT_TRUE(app::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
    EXPECT_EQ(o.mode, app::RunMode::Flow);
    EXPECT_EQ(o.flow, "first-start");
    EXPECT_EQ(o.seed, 9);

    // The query step does not check values: "nine" is passed on after --seed, and it is the parser
    // that refuses it and names the option.
    const auto bad = app::ArgumentsFromQuery("?seed=nine", "vanto");
    argv.clear();
    for (const auto& a : bad) argv.push_back(a.c_str());
    EXPECT_FALSE(app::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error));
    EXPECT_NE(error.find("--seed"), std::string::npos) << error;
}

}  // namespace
