// Replays fuzz inputs without libFuzzer: every file named on the command line, or found below a named folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Feeds stored inputs one after another to the linked fuzz target, each read whole into memory
// first. A target that aborts ends the run at that file, and exit code 0 needs at least one
// replayed file and no unreadable argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static void replayFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; i++) {
        fs::path path(argv[i]);
        std::error_code ec;
        // With ec, a missing path gives false instead of throwing and reaches the message below.
        if (fs::is_directory(path, ec)) {
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(path)) {
                if (e.is_regular_file()) {
                    replayFile(e.path());
                    files++;
                }
            }
        } else if (fs::is_regular_file(path, ec)) {
            replayFile(path);
            files++;
        } else {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    }
    printf("replayed %d input(s)\n", files);
    // An empty folder gives 1, so a run that tested nothing does not pass.
    return files > 0 ? 0 : 1;
}
