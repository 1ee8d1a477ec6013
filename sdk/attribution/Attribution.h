#pragma once
// The install-attribution SDK as the platform client uses it: connect with the app's key, then
// send named events, some with a value (for example "play tournament" with the tournament id).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

class Attribution {
  public:
    virtual ~Attribution() = default;
    virtual void Connect(std::string_view key) = 0;
    virtual void SendEvent(std::string_view name, std::optional<std::string> value = std::nullopt) = 0;

    // The desktop stand-in unless another was installed (tests install scripted fakes).
    static Attribution& Current();
    static void Install(std::shared_ptr<Attribution> attribution);  // nullptr: back to the default
};

// Desktop stand-in: logs the connection (never the key itself) and every event.
class DesktopAttribution : public Attribution {
  public:
    void Connect(std::string_view key) override;
    void SendEvent(std::string_view name, std::optional<std::string> value = std::nullopt) override;
    bool connected() const { return connected_; }

  private:
    bool connected_ = false;
};

// A recording stand-in for tests.
class ScriptedAttribution : public Attribution {
  public:
    struct Event {
        std::string name;
        std::optional<std::string> value;
        bool operator==(const Event&) const = default;
    };
    void Connect(std::string_view key) override { keys.emplace_back(key); }
    void SendEvent(std::string_view name, std::optional<std::string> value = std::nullopt) override {
        events.push_back({std::string(name), std::move(value)});
    }
    std::vector<std::string> keys;
    std::vector<Event> events;
};

}  // namespace sdk
