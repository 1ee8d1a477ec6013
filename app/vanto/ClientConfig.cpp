/*
 * Chooses one candidate path by priority, then tests that it exists, is not a folder and loads as
 * a configuration. Once a source is chosen, a problem with its file ends the search with an error;
 * the next source is not tried.
 */
#include "app/vanto/ClientConfig.h"

#include <filesystem>

namespace app {

std::optional<ClientConfig> FindClientConfig(const std::string& cliPath, const char* envPath,
                                             const std::string& userDataDir, std::string& error) {
    ClientConfig out;
    bool mustExist = true;
    if (!cliPath.empty()) {
        out.source = "--config";
        out.path = cliPath;
    } else if (envPath && *envPath) {
        out.source = "VANTO_CONFIG";
        out.path = envPath;
    } else {
        out.source = "user data dir";
        out.path = (std::filesystem::path(userDataDir) / "quorvix-client.json").string();
        mustExist = false;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(out.path, ec);
    if (!exists) {
        if (mustExist) {
            error = "client configuration " + out.path + " (from " + out.source + ") does not exist";
            return std::nullopt;
        }
        // Reached just for the user data folder, the one source that may lack its file.
        // LoadPlatformConfig takes the empty path as the sign of the defaults, and config stays as
        // constructed.
        out.source = "built-in defaults";
        out.path.clear();
        return out;
    }
    if (std::filesystem::is_directory(out.path, ec)) {
        error = "client configuration " + out.path + " (from " + out.source + ") is a folder, not a file";
        return std::nullopt;
    }
    std::string why;
    auto config = platform::PlatformConfig::Load(out.path, &why);
    if (!config) {
        error = "bad client configuration: " + why;
        return std::nullopt;
    }
    out.config = std::move(*config);
    return out;
}

}  // namespace app
