#pragma once
// The protocol check: runs the client's own web service against a game API server as a new
// player would and prints one line per step (PASS/FAIL, operation, HTTP status, detail).
//
// It works on scratch stores in a temporary folder (the player's own session is not touched)
// and on a runtime of its own, so it is called outside the game's loop (vanto --check-server).
#include <functional>
#include <iosfwd>
#include <string>

namespace platform {

struct CheckServerOptions {
    std::string gameUid = "vanto";
    // Makes the server treat the current access token as expired (a test server's clock moved on).
    // Without it the expired-token step is reported as skipped, since the check cannot age the
    // tokens of a server it does not control.
    std::function<void()> expireAccessToken;
    std::ostream* out = nullptr;  // default: stdout
    double stepTimeoutSeconds = 20;
};

// The process exit code: 0 when every step passed, 1 otherwise.
int RunCheckServer(const std::string& url, const CheckServerOptions& options);
int RunCheckServer(const std::string& url);

}  // namespace platform
