#pragma once
// Who this installation is: a stable random device identifier kept in the user data folder,
// and the application's product name, version and package identifier.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class DeviceIdentity {
  public:
    static constexpr std::string_view kProductName = "Vanto";
    static constexpr std::string_view kPackageIdentifier = "com.vanto.game";
    static std::string_view Version();  // the build's version, for example "0.1.0"

    // The identifier of the installation whose data folder is `dataDir`: read from its
    // "device-id" file, or created (128 random bits as 32 hex digits) when there is none. A file
    // that does not hold an identifier is moved aside with a warning and a new one is made.
    // When the folder cannot be written the identifier still comes back (logged), for this run only.
    static std::string LoadOrCreate(const std::filesystem::path& dataDir);

    // The identifier for engine::UserDataDir(), read once per data folder.
    static std::string DeviceId();
};

namespace detail {
// Reads the id file `dir/name`, or creates it with `make()`; `valid` says whether a stored text
// is an id. Two processes racing to create it end with the same id.
std::string LoadOrCreateIdFile(const std::filesystem::path& dir, const std::string& name,
                               bool (*valid)(std::string_view), std::string (*make)());
// 2 × n random hex digits from the system's random source.
std::string RandomHex(size_t bytes);
}  // namespace detail

}  // namespace engine
