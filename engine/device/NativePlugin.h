#pragma once
// Calls into native plug-ins by class and static method name, the way the Android build
// reaches its Java plug-ins. The desktop has no Android bridge: every call fails, and callers
// that go through StaticCall see the failure only as a log line.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// Arguments as the plug-in side receives them: String, int, float.
using NativeArg = std::variant<std::string, int, float>;

class NativeCallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class NativePluginBridge {
  public:
    virtual ~NativePluginBridge() = default;
    // Calls the static method `methodName` of `className` with `args` in order. Throws
    // NativeCallError when the class or the method is missing or the plug-in raised an error.
    virtual void CallStatic(std::string_view className, std::string_view methodName,
                            const std::vector<NativeArg>& args) = 0;

    // The desktop bridge unless another was installed (tests install recording ones).
    static NativePluginBridge& Current();
    static void Install(std::shared_ptr<NativePluginBridge> bridge);  // nullptr: back to the default
};

// No Android bridge here: every call throws NativeCallError.
class DesktopNativePluginBridge : public NativePluginBridge {
  public:
    void CallStatic(std::string_view className, std::string_view methodName,
                    const std::vector<NativeArg>& args) override;
};

// Calls `methodName` on `androidJavaClass` (or on `defaultClass` when that is empty) through the
// current bridge and never throws: any failure is logged as
// "<androidJavaClass>.<methodName> Exception:<failure text>", with the class name as the caller
// gave it (so empty when the default class was meant).
void NativeStaticCall(std::string_view methodName, const std::vector<NativeArg>& params,
                      std::string_view androidJavaClass, std::string_view defaultClass);

}  // namespace engine
