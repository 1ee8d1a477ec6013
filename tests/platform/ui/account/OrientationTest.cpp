// The platform canvas follows the window's orientation: at start, and when a running window turns,
// with what the player had open carried over; the configuration can force one orientation.
#include "engine/core/Screen.h"
#include "engine/ui/InputField.h"
#include "tests/platform/ui/account/AccountFixture.h"

namespace platformtest {
namespace {

class OrientationTest : public AccountFixture {
  protected:
    void TearDown() override {
        AccountFixture::TearDown();
        engine::Screen::Set(540, 960);
    }
    static bool Showing(const char* canvas) {
        auto* go = engine::FindGameObject(canvas);
        return go && go->activeInHierarchy();
    }
    std::string Typed(const std::string& path) {
        auto* go = Find(path);
        auto* field = go ? go->GetComponent<engine::ui::InputField>() : nullptr;
        return field ? field->text() : "<no field>";
    }
};

TEST_F(OrientationTest, TheTemplateFollowsTheWindowAndKeepsWhatIsOpen) {
    OpenLanding(true, false);
    EXPECT_TRUE(Showing("Quorvix_Portrait"));
    flow().Tap(In("EmailButton"));
    flow().AtWindow("LoginWindow");
    flow().Type(In("EmailSection/EmailField/Field"), "ann@example.com");
    flow().Type(In("EmailSection/PasswordRow/PasswordField/Field"), "secret-1");

    engine::Screen::Set(960, 540);  // the window turns
    flow().Frames(2);
    EXPECT_FALSE(Showing("Quorvix_Portrait"));
    EXPECT_TRUE(Showing("Quorvix_Landscape"));
    flow().AtWindow("LoginWindow", 2);
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_EQ(Typed(In("EmailSection/EmailField/Field")), "ann@example.com");
    EXPECT_EQ(Typed(In("EmailSection/PasswordRow/PasswordField/Field")), "secret-1");

    engine::Screen::Set(412, 915);  // and back
    flow().Frames(2);
    EXPECT_TRUE(Showing("Quorvix_Portrait"));
    EXPECT_FALSE(Showing("Quorvix_Landscape"));
    flow().AtWindow("LoginWindow", 2);
    EXPECT_EQ(Typed(In("EmailSection/PasswordRow/PasswordField/Field")), "secret-1");
    // The carried window works: the log-in goes to the server (no such player here).
    flow().Tap(In("EmailSection/LoginButton"));
    EXPECT_NE(AwaitPopup(), "");
}

struct StartCase {
    int w, h;
    std::optional<bool> force;
    const char* canvas;
};

class OrientationStartTest : public OrientationTest, public ::testing::WithParamInterface<StartCase> {
  protected:
    OrientationStartTest() {
        engine::Screen::Set(GetParam().w, GetParam().h);
        config_.landscape = GetParam().force;
    }
};

TEST_P(OrientationStartTest, StartsInTheWindowsOrientationUnlessTheConfigurationForcesOne) {
    const StartCase& c = GetParam();
    OpenPlatform();
    EXPECT_TRUE(Showing(c.canvas));
    // A forced orientation stays when the window turns; otherwise the canvas follows it.
    engine::Screen::Set(c.h, c.w);
    flow().Frames(2);
    EXPECT_EQ(Showing(c.canvas), c.force.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, OrientationStartTest,
                         ::testing::Values(StartCase{960, 540, std::nullopt, "Quorvix_Landscape"},
                                           StartCase{540, 960, std::nullopt, "Quorvix_Portrait"},
                                           StartCase{960, 540, false, "Quorvix_Portrait"},
                                           StartCase{540, 960, true, "Quorvix_Landscape"}));

}  // namespace
}  // namespace platformtest
