// The rules both transports share (libcurl natively, fetch in the browser build): which headers a
// request may carry and the error text of a reply's status.
#include <gtest/gtest.h>

#include "engine/net/HttpRequest.h"

namespace {

using engine::net::StatusError;
using engine::net::ValidHeader;

TEST(HttpShared, StatusErrorTexts) {
    struct Case {
        long status;
        const char* reason;
        const char* error;
    };
    const Case cases[] = {
        {200, "", ""},
        {204, "No Content", ""},
        {299, "", ""},
        {300, "", "300 unexpected redirect"},  // the browser's hidden redirect status
        {302, "Found", "302 unexpected redirect"},
        {399, "", "399 unexpected redirect"},
        {404, "", "404 Not Found"},
        {404, "Nope", "404 Nope"},
        {503, "", "503 Service Unavailable"},
        {599, "", "599"},
        {199, "", "199"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusError(c.status, c.reason), c.error) << c.status;
}

TEST(HttpShared, HeaderValidity) {
    EXPECT_TRUE(ValidHeader("Authorization", "Bearer abc"));
    EXPECT_TRUE(ValidHeader("X-Empty", ""));
    EXPECT_FALSE(ValidHeader("", "v"));
    EXPECT_FALSE(ValidHeader("Bad Name", "v"));
    EXPECT_FALSE(ValidHeader("Bad:Name", "v"));
    EXPECT_FALSE(ValidHeader("X", "a\r\nInjected: yes"));
    EXPECT_FALSE(ValidHeader("X", std::string_view("a\0b", 3)));
}

}  // namespace
