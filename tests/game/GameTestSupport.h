#pragma once
// Shared fixture of the game tests: a fresh settings store per test, a headless runtime on the
// virtual clock, and a tap on the engine log.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"
#include "tests/support/TestDir.h"

namespace gametest {

namespace fs = std::filesystem;

inline fs::path FreshDir() {
    return vantotest::FreshTestDir("game");
}

// Installs a store of its own and records warnings of the engine log.
class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = FreshDir();
        engine::Prefs::Install(engine::SettingsStore::Open(dir_ / "settings.db"),
                               engine::ProtectedStore::Open(dir_ / "secure"));
        game::ResetBadValueReports();
        sink_ = engine::Log::AddSink([this](engine::LogLevel lvl, std::string_view line) {
            if (lvl >= engine::LogLevel::Warning) warnings.emplace_back(line);
        });
        engine::Random::InitState(1234);
    }
    void TearDown() override {
        engine::Log::RemoveSink(sink_);
        engine::Prefs::Reset();
    }
    engine::SettingsStore& store() { return engine::Prefs::Settings(); }
    int WarningsContaining(const std::string& text) const {
        int n = 0;
        for (const auto& w : warnings)
            if (w.find(text) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> warnings;
    fs::path dir_;

  private:
    int sink_ = 0;
};

}  // namespace gametest
