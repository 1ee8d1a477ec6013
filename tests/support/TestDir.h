#pragma once
// A scratch folder per test: empty, under VANTO_TEST_TMP (set by the test main), named after the
// running test so that a failed test's files are left for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantotest {

// <VANTO_TEST_TMP or the system temp folder>/<area>/<suite>.<test>, emptied and created.
inline std::filesystem::path FreshTestDir(std::string_view area) {
    namespace fs = std::filesystem;
    const char* root = std::getenv("VANTO_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path dir = fs::path(root && *root ? root : fs::temp_directory_path().string()) / area / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace vantotest
