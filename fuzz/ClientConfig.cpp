// The client configuration file: any text gives a configuration or a clear error.
#include "engine/core/Log.h"
#include "platform/core/PlatformConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto config = platform::PlatformConfig::Parse(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!config && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
