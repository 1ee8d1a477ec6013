#pragma once
// Running the built `vanto` program from a test, as a user runs it from a shell: a scratch
// folder per test, the exit code and what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace programtest {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    bool signalled = false;
    std::string out, err;
};

// A fresh folder "<VANTO_TEST_TMP>/vanto-<name>".
inline fs::path TempDir(const std::string& name) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    fs::path p = fs::path(base ? base : "/tmp") / ("vanto-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program through the shell with extra environment settings in front; out and err go to
// files in `dir`.
inline Result RunVanto(const std::string& env, const std::string& args, const fs::path& dir) {
    const std::string cmd = env + " " VANTO_BINARY " " + args + " >" + (dir / "out.txt").string() + " 2>" +
                            (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    Result r;
    // The shell reports a child killed by a signal as 128 + the signal.
    r.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir / "out.txt");
    r.err = Slurp(dir / "err.txt");
    return r;
}

// The program with `dir`/data as its data folder and no client configuration from the
// environment: the built-in one, with the embedded server.
inline Result RunWithOwnData(const fs::path& dir, const std::string& args) {
    return RunVanto("env -u VANTO_CONFIG VANTO_DATA_DIR=" + (dir / "data").string(), args, dir);
}

}  // namespace programtest
