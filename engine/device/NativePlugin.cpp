#include "engine/device/NativePlugin.h"

#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Installed {
    std::mutex mutex;
    std::shared_ptr<NativePluginBridge> bridge;
};
Installed& Slot() {
    static Installed s;
    return s;
}
}  // namespace

NativePluginBridge& NativePluginBridge::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    if (!s.bridge) s.bridge = std::make_shared<DesktopNativePluginBridge>();
    return *s.bridge;
}

void NativePluginBridge::Install(std::shared_ptr<NativePluginBridge> bridge) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    s.bridge = std::move(bridge);
}

void DesktopNativePluginBridge::CallStatic(std::string_view className, std::string_view methodName,
                                           const std::vector<NativeArg>&) {
    throw NativeCallError(
        fmt::format("no Android bridge on this platform (class {}, method {})", className, methodName));
}

void NativeStaticCall(std::string_view methodName, const std::vector<NativeArg>& params,
                      std::string_view androidJavaClass, std::string_view defaultClass) {
    const std::string_view target = androidJavaClass.empty() ? defaultClass : androidJavaClass;
    try {
        NativePluginBridge::Current().CallStatic(target, methodName, params);
    } catch (const std::exception& e) {
        Log::Warning("{}.{} Exception:{}", androidJavaClass, methodName, e.what());
    } catch (...) {
        Log::Warning("{}.{} Exception:{}", androidJavaClass, methodName, "unknown error");
    }
}

}  // namespace engine
