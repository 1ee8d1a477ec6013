// The main of every test program: the environment a test run expects, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    // A scratch folder under the build tree, and a silent audio device; both overridable.
    setenv("VANTO_TEST_TMP", VANTO_TEST_TMP_DEFAULT, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code ec;
    std::filesystem::create_directories(std::getenv("VANTO_TEST_TMP"), ec);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
