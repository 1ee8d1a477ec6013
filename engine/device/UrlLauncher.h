#pragma once
// Opening web and mail links with the system's handler.
//
// Only http, https and mailto addresses are handed over; anything else is refused with a logged
// error. On the desktop the address goes to xdg-open as one argument of a directly started
// process: no shell ever sees it, so quotes, spaces, ';' or '$(...)' in it are just characters.
#include <sys/types.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// "" when `url` may be opened, else why not.
std::string CheckUrl(std::string_view url);

class UrlLauncher {
  public:
    virtual ~UrlLauncher() = default;
    // Hands a checked address to the system; false (logged) when it cannot be handed over.
    virtual bool Open(const std::string& url) = 0;

    // The desktop launcher unless another was installed (tests install fakes).
    static UrlLauncher& Current();
    static void Install(std::shared_ptr<UrlLauncher> launcher);  // nullptr: back to the desktop one
};

// Checks the address and opens it with the current launcher. False when refused or not opened.
bool OpenURL(std::string_view url);

// Starts `program` (looked up on PATH; "xdg-open" by default) with the address as its only
// argument and does not wait for it; finished children are reaped on later calls.
class DesktopUrlLauncher : public UrlLauncher {
  public:
    explicit DesktopUrlLauncher(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~DesktopUrlLauncher() override;
    bool Open(const std::string& url) override;
    // Waits up to `seconds` for every started child; true when all have finished.
    bool WaitForChildren(double seconds);

  private:
    void Reap(bool block);
    std::string program_;
    std::vector<pid_t> children_;
};

// Keeps every address it is given (for tests of code that opens links).
class RecordingUrlLauncher : public UrlLauncher {
  public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return result;
    }
    std::vector<std::string> opened;
    bool result = true;
};

}  // namespace engine
