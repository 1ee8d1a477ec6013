/*
 * Checks that signed receipts and Facebook assertions verify with the key that signed them, and
 * fail with another key, after a change to the text or, for assertions, outside their time window.
 */
#include "engine/net/SignedEnvelope.h"

#include <gtest/gtest.h>

namespace engine::net {
namespace {

TEST(ReceiptSignature, ReceiptRoundTripsAndRejectsAnyChange) {
    const Receipt r{"500", "GPA.1234-5678", "com.vanto.game", 1800000000, "17"};
    const std::string text = SignReceipt(r, "k");
    auto ok = VerifyReceipt(text, "k");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->productId, "500");
    EXPECT_EQ(ok->transactionId, "GPA.1234-5678");
    EXPECT_EQ(ok->accountId, "17");
    EXPECT_FALSE(VerifyReceipt(text, "other"));
    EXPECT_FALSE(VerifyReceipt(text, ""));
    for (auto [from, to] :
         {std::pair{"GPA.1234", "GPA.1235"}, {"1800000000", "1800000001"}, {"com.vanto", "com.vantx"}, {"\"17\"", "\"18\""}}) {
        std::string t = text;
        // Each value must appear literally in the signed text; if find returned npos, replace
        // would throw.
        t.replace(t.find(from), std::string(from).size(), to);
        EXPECT_FALSE(VerifyReceipt(t, "k")) << t;
    }
    EXPECT_FALSE(VerifyReceipt("not json", "k"));
    EXPECT_TRUE(SignReceipt({"a\nb", "t", "p", 1, ""}, "k").empty());
}

TEST(ReceiptSignature, FacebookAssertionChecksSignatureAndTime) {
    const std::string a = SignFacebookAssertion({"fb-1", 1000, 1600, {}}, "s");
    ASSERT_TRUE(VerifyFacebookAssertion(a, "s", 1000));
    EXPECT_EQ(VerifyFacebookAssertion(a, "s", 1599)->facebookUserId, "fb-1");
    // The window includes its start and excludes its end: 1000 and 1599 pass, 1600 and 900 do not.
    EXPECT_FALSE(VerifyFacebookAssertion(a, "s", 1600));
    EXPECT_FALSE(VerifyFacebookAssertion(a, "s", 900));
    EXPECT_FALSE(VerifyFacebookAssertion(a, "t", 1000));
    std::string tampered = a;
    // Picks a letter that differs from the present one, so the text really changes.
    tampered[2] = tampered[2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(VerifyFacebookAssertion(tampered, "s", 1000));
    EXPECT_FALSE(VerifyFacebookAssertion("", "s", 1000));
}

}  // namespace
}  // namespace engine::net
