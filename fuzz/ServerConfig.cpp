// The server configuration file: any text gives a configuration or an exception that says why;
// a configuration that was read also passes the development-key check.
#include "engine/core/Log.h"
#include "server/Config.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        server::Config c = server::Config::FromText(std::string(reinterpret_cast<const char*>(data), size));
        (void)server::DropDevelopmentKeys(c, false);
    } catch (const std::exception& e) {
        if (!*e.what()) __builtin_trap();
    }
    return 0;
}
