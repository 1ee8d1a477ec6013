#pragma once
// Real settings and protected stores in a fresh folder per test, installed as the process-wide
// Prefs, a fixed device identity, and the user data folder inside the test's folder (what the
// platform keeps there, such as the purchase service's pending purchases, stays with the test).
#include "engine/store/SettingsStore.h"
#include "platform/core/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace platformtest {

inline std::filesystem::path FreshDir(const std::string& area) {
    const char* root = std::getenv("VANTO_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir =
        std::filesystem::path(root && *root ? root : std::filesystem::temp_directory_path().string()) / area /
        name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class StoresFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = FreshDir("platform");
        engine::Prefs::Install(engine::SettingsStore::Open(dir_ / "settings.db"),
                               engine::ProtectedStore::Open(dir_ / "secure"));
        device_ = std::make_shared<platform::StaticDeviceSource>();
        platform::DeviceInfo::SetSource(device_);
        setenv("VANTO_DATA_DIR", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VANTO_DATA_DIR");
        platform::DeviceInfo::SetSource(nullptr);
        engine::Prefs::Reset();
    }
    std::filesystem::path dir_;
    std::shared_ptr<platform::StaticDeviceSource> device_;
};

}  // namespace platformtest
