#pragma once
// Helpers shared by the store tests: a fresh folder per test, whole-file reads and a log tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/TestDir.h"

namespace storetest {

namespace fs = std::filesystem;

// An empty folder under VANTO_TEST_TMP named after the running test.
inline fs::path FreshDir() {
    return vantotest::FreshTestDir("store");
}

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file in `dir` whose name starts with `prefix`.
inline std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

// The files that `name` was moved aside to (its -wal/-shm companions not counted).
inline std::vector<fs::path> MovedAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& p : FilesStartingWith(dir, name + ".corrupt-")) {
        const std::string n = p.filename().string();
        const auto endsWith = [&](const std::string& tail) {
            return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (!endsWith("-wal") && !endsWith("-shm") && !endsWith("-journal")) out.push_back(p);
    }
    return out;
}

// Collects every log line written while it lives (stderr stays quiet meanwhile).
class LogTap {
  public:
    LogTap() {
        id_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
            all.emplace_back(line);
        });
        engine::Log::SetStderr(false);
    }
    ~LogTap() {
        engine::Log::SetStderr(true);
        engine::Log::RemoveSink(id_);
    }
    bool AnyContains(const std::string& text) const {
        for (const auto& l : all)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> warnings;
    std::vector<std::string> all;

  private:
    int id_;
};

}  // namespace storetest
