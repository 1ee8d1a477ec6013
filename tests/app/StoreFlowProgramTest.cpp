// The store's flows as a user runs them from the README: a purchase, and a purchase whose
// process ends between the server's credit and the confirmation, which the next start delivers
// again and the server credits exactly once.
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using programtest::Result;
using programtest::Slurp;

class StoreFlowProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VANTO_TEST_TMP");
        dir_ = fs::path(base ? base : "/tmp") /
               ("vanto-store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // vanto with a data folder of its own and the built-in configuration (the embedded server).
    Result Run(const std::string& args) { return programtest::RunWithOwnData(dir_, args); }
    std::string PendingFile() const { return Slurp(dir_ / "data" / "purchase-sandbox" / "pending.json"); }

    fs::path dir_;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(StoreFlowProgram, BuyTokensCreditsThePackOnce) {
    const Result r = Run("--headless --flow buy-tokens --flow-arg product=500");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "window: StoreWindow\nwindow: BuyCoinsSuccessScreen\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "flow buy-tokens: ok before=20 after=520 shown=\"500 Tokens have been added to your account\""))
        << r.out;
    EXPECT_FALSE(Has(PendingFile(), "SANDBOX.")) << PendingFile();
}

TEST_F(StoreFlowProgram, InterruptedPurchaseIsDeliveredAgainAndCreditedOnce) {
    const Result cut = Run("--headless --flow buy-interrupted --flow-arg product=100");
    EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
    EXPECT_TRUE(Has(cut.out, "flow buy-interrupted: balance before 20\n")) << cut.out;
    EXPECT_TRUE(Has(cut.out, "flow buy-interrupted: stopped before confirmation\n")) << cut.out;
    EXPECT_FALSE(Has(cut.out, "flow buy-interrupted: ok")) << cut.out;
    // Nothing ran after the credit: the purchase is still waiting for its confirmation.
    EXPECT_TRUE(Has(PendingFile(), "SANDBOX.")) << PendingFile();
    EXPECT_FALSE(Has(cut.err, "embedded game server stopped")) << cut.err;

    const Result next = Run("--headless --press-play");
    ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_TRUE(Has(next.err, "Purchase sandbox: delivering pending purchase SANDBOX.")) << next.err;
    EXPECT_TRUE(Has(next.err, "Tokens saved successfully.")) << next.err;
    EXPECT_FALSE(Has(PendingFile(), "SANDBOX.")) << PendingFile();

    // The balance the server reports rose by the pack once: 20 + 100.
    const Result check = Run("--headless --flow buy-tokens --flow-arg product=100");
    ASSERT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(Has(check.out, "flow buy-tokens: ok before=120 after=220")) << check.out;
}

}  // namespace
