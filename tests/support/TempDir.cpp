// Temporary test folders, all inside one folder per test process under the system's temporary directory.
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A death test in the thread-safe style runs the test again in a new process that ends without unwinding,
// so its folders are never removed by their owners. Every folder of the test process and of those children
// lives in one holding folder, named to the children through the environment and removed by the test process
// when it ends.
constexpr char HOLDING_VARIABLE[] = "OSTREL_TEST_HOLDING_DIR";

class HoldingFolder {
public:
    HoldingFolder() {
        if (const char* inherited = std::getenv(HOLDING_VARIABLE)) {
            path = inherited;
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "ostrel-tests-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
        owner = getpid();
        setenv(HOLDING_VARIABLE, path.c_str(), 1);
    }
    ~HoldingFolder() {
        // Only the process that made it; a forked death-test child that exits normally must not remove it.
        if (owner != getpid())
            return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;

private:
    pid_t owner = 0;
};

const std::string& holdingFolder() {
    static HoldingFolder folder;
    return folder.path;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::path(holdingFolder()) / "ostrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    fs::path p = file(name);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
