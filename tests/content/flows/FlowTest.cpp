// The flow runner against the real platform: what a passing flow prints, and how a step that
// cannot be done is reported (window and step named, non-zero result).
#include "tests/platform/ui/ScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using content::flows::Flow;
using content::flows::RunFlow;

// The fixture supplies the runtime through rt() and, in the last test, the opened screen, its
// flow() and the server's URL.
class FlowTest : public platformtest::ScreenFixture {};

// Two lines are compared whole, so their order counts: the window line comes first, then the
// results in the order of the Result calls. The caller's "ann" wins over the fallback "nobody".
TEST_F(FlowTest, PassingFlowPrintsItsWindowsAndResults) {
    content::flows::RegisterFlow("test-open", "", [](Flow& f) {
        content::flows::Start(f);
        f.AtWindow("StartWindow");
        f.Result("open", Flow::OpenWindows().front());
        f.Result("who", f.Arg("who", "nobody"));
    });
    std::ostringstream out;
    EXPECT_EQ(RunFlow(rt(), "test-open", {{"who", "ann"}}, out), 0);
    EXPECT_EQ(out.str(), "window: StartWindow\nflow test-open: ok open=StartWindow who=ann\n");
}

TEST_F(FlowTest, FailuresNameTheWindowAndTheStep) {
    content::flows::RegisterFlow("test-stuck", "", [](Flow& f) {
        content::flows::Start(f);
        f.AtWindow("StartWindow");
        f.Tap("NoSuchButton", 1);
    });
    // Arg without a fallback makes the argument required, so the run with an empty map fails.
    content::flows::RegisterFlow("test-arg", "email=...", [](Flow& f) { f.Arg("email"); });
    std::ostringstream out;
    EXPECT_EQ(RunFlow(rt(), "test-stuck", {}, out), 1);
    EXPECT_NE(out.str().find("flow test-stuck: failed at window StartWindow, step tap NoSuchButton"),
              std::string::npos)
        << out.str();
    // Emptied between runs so that each search sees only its own run's output.
    out.str("");
    EXPECT_EQ(RunFlow(rt(), "test-arg", {}, out), 1);
    EXPECT_NE(out.str().find("missing --flow-arg email=..."), std::string::npos) << out.str();
    out.str("");
    // An unknown name gives 2, distinct from the 1 of a flow that ran and failed.
    EXPECT_EQ(RunFlow(rt(), "no-such-flow", {}, out), 2);
    EXPECT_NE(out.str().find("unknown (known: "), std::string::npos) << out.str();
}

TEST_F(FlowTest, DevOutboxIsReadableWhenTheServerKeepsOne) {
    Open();
    EXPECT_TRUE(flow().DevOutbox("nobody@example.com").empty());
    // Get hands back the HTTP status, so a missing path is an ordinary value here.
    EXPECT_EQ(flow().Get(ServerUrl() + "/no/such/path"), 404);
}

}  // namespace
