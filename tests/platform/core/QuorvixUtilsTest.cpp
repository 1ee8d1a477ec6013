#include "platform/core/QuorvixUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::QuorvixUtils;

TEST(QuorvixUtils, EmailPattern) {
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"a@ab.cd", true},
        {"@ab.cd", true},  // an empty local part passes the pattern
        {"First.Last+tag@Sub-Domain.Example.COM", true},
        {"A@AB.CD", true},
        {"\"quoted @ text\"@ab.cd", true},
        {"a@ab.cd\n", true},  // one line break at the very end is tolerated
        {"o'brien{x}@ab.cd", true},
        {"a@b.cd", false},    // a single character before the last dot
        {"a@abcd", false},    // no dot in the domain
        {"a@ab.c", false},    // one-letter final part
        {"a@ab.c1", false},   // digit in the final part
        {".a@ab.cd", false},  // local part starts with a dot
        {"a.@ab.cd", false},  // ... or ends with one
        {"a..b@ab.cd", false},
        {"a@ab.cd\n\n", false},
        {"a b@ab.cd", false},
        {"a@ab.cd x", false},
        {"", false},
        {"a@-b.cd", false},
        {"\xC3\xA9@ab.cd", false},
        {"\xFF@ab.cd", false},  // invalid UTF-8: simply not valid
    };
    for (const auto& c : cases) EXPECT_EQ(QuorvixUtils::IsEmailValid(c.email), c.valid) << c.email;
}

TEST(QuorvixUtils, LengthValidators) {
    EXPECT_TRUE(QuorvixUtils::IsPasswordValid("12345678"));
    EXPECT_FALSE(QuorvixUtils::IsPasswordValid("1234567"));
    EXPECT_TRUE(QuorvixUtils::IsPhoneNumberValid("0123456789"));
    EXPECT_FALSE(QuorvixUtils::IsPhoneNumberValid("012345678"));
    EXPECT_TRUE(QuorvixUtils::IsPhoneNumberValid("abcdefghij"));  // no character check
    EXPECT_TRUE(QuorvixUtils::IsUsernameValid("x"));
    EXPECT_FALSE(QuorvixUtils::IsUsernameValid(""));
    // The same rule as the server's: at least one visible character.
    for (const char* invisible : {" ", "\t ", "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xE2\x80\x83\xE2\x81\xA0"})
        EXPECT_FALSE(QuorvixUtils::IsUsernameValid(invisible)) << invisible;
    EXPECT_TRUE(QuorvixUtils::IsUsernameValid(" \xE2\x80\x8B\xE5\x90\x8D"));
    EXPECT_FALSE(QuorvixUtils::IsPhoneNumberPrefixValid(""));
}

// Months count from 1, so a zero-based index has to be raised by one before the call.
TEST(QuorvixUtils, MonthNames) {
    EXPECT_EQ(QuorvixUtils::GetNameOfMonth(1), "January");
    EXPECT_EQ(QuorvixUtils::GetNameOfMonth(9), "September");
    EXPECT_EQ(QuorvixUtils::GetNameOfMonth(12), "December");
    EXPECT_THROW(QuorvixUtils::GetNameOfMonth(0), std::out_of_range);
    EXPECT_THROW(QuorvixUtils::GetNameOfMonth(13), std::out_of_range);
}

// Seven significant digits are kept: 9999999 still fits as plain digits, while 12345678 becomes
// 1.234568E+07. Small values switch to an exponent between 0.0001 and 0.00001. The exponent
// carries a sign and at least two digits.
TEST(QuorvixUtils, GeneralFloatText) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {1234.0f, "1234"},
        {9999999.0f, "9999999"},
        {10000000.0f, "1E+07"},
        {12345678.0f, "1.234568E+07"},
        {16777217.0f, "1.677722E+07"},
        {0.5f, "0.5"},
        {51.5f, "51.5"},
        {-0.12f, "-0.12"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.5e20f, "1.5E+20"},
        {2147483647.0f, "2.147484E+09"},
        {-42.0f, "-42"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuorvixUtils::FormatGeneral(c.value), c.text) << c.text;
}

// Text outside ASCII gives one question mark per UTF-16 unit, so the result can be shorter than
// the UTF-8 input.
TEST(QuorvixUtils, AsciiBytesAndBase64) {
    EXPECT_EQ(QuorvixUtils::ToAsciiBytes("plain:text"), "plain:text");
    EXPECT_EQ(QuorvixUtils::ToAsciiBytes("J\xC3\xA9r\xC3\xB4me"), "J?r?me");
    EXPECT_EQ(QuorvixUtils::ToAsciiBytes("\xE2\x82\xAC"), "?");       // one BMP character
    EXPECT_EQ(QuorvixUtils::ToAsciiBytes("\xF0\x9F\x98\x80"), "??");  // two UTF-16 units
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter b is one.
    EXPECT_EQ(QuorvixUtils::ToAsciiBytes("a\xFF"
                                         "b\xC3"),
              "a?b?");  // invalid bytes

    EXPECT_EQ(QuorvixUtils::Base64Encode("user@x.io:pa55word"), "dXNlckB4LmlvOnBhNTV3b3Jk");
    EXPECT_EQ(QuorvixUtils::Base64Encode(""), "");
    EXPECT_EQ(QuorvixUtils::Base64Encode("f"), "Zg==");
    EXPECT_EQ(QuorvixUtils::Base64Encode("fo"), "Zm8=");
    // The length is given because the data holds a zero byte, where a plain C string would end.
    const std::string binary("\x89PNG\r\n\x1a\n\0\xff\x01", 11);
    EXPECT_EQ(QuorvixUtils::Base64Decode(QuorvixUtils::Base64Encode(binary)), binary);
    // In order: a length that is no multiple of four, data after padding, too much padding, a
    // character outside the alphabet, and padding at the front.
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zm9"})
        EXPECT_FALSE(QuorvixUtils::Base64Decode(bad).has_value()) << bad;
}
