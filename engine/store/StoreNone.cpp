// The stores of a build without SQLite and libsodium (the simulation-only builds for other
// targets, cmake/VantoSimulationCore.cmake): no file store opens; a program of such a build
// installs stores of its own (Prefs::Install), as the replay check does.
#include <fmt/format.h>

#include "engine/store/SettingsStore.h"

namespace engine {

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    throw StoreError(fmt::format("settings store {} cannot be opened: this build has no file stores", file.string()));
}

std::unique_ptr<ProtectedStore> ProtectedStore::Open(const std::filesystem::path& dir) {
    throw StoreError(fmt::format("protected store {} cannot be opened: this build has no file stores", dir.string()));
}

}  // namespace engine
