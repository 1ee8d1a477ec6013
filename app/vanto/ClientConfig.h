#pragma once
// Where `vanto` finds the Quorvix client configuration, first match wins:
//   1. --config FILE              (the file must exist)
//   2. $VANTO_CONFIG              (when set and not empty; the file must exist)
//   3. <user data dir>/quorvix-client.json, when that file exists
//   4. the built-in defaults      (no server configured: the embedded one is used)
// A file that cannot be read or does not hold a valid configuration is an error, never a silent
// fallback to the defaults.
#include <optional>
#include <string>

#include "platform/core/PlatformConfig.h"

namespace app {

struct ClientConfig {
    platform::PlatformConfig config;
    std::string source;  // "--config", "VANTO_CONFIG", "user data dir" or "built-in defaults"
    std::string path;    // the file read; empty for the defaults
};

// `cliPath` is the --config value ("" when not given), `envPath` the value of $VANTO_CONFIG (null
// when unset), `userDataDir` the user's data folder. nullopt with `error` on failure.
std::optional<ClientConfig> FindClientConfig(const std::string& cliPath, const char* envPath,
                                             const std::string& userDataDir, std::string& error);

}  // namespace app
