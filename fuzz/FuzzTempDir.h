// A device folder of the fuzz target's own below the temporary folder, so that replays running at once never share one.
#pragma once

#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace fuzztemp {

// A new empty folder "<stem>-<random>" below the temporary folder, removed when the process exits normally.
inline std::filesystem::path ownFolder(const std::string& stem)
{
    static std::filesystem::path made;
    std::random_device random;
    std::filesystem::path root;
    do
        root = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random()));
    while (!std::filesystem::create_directory(root));
    made = root;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return root;
}

}  // namespace fuzztemp
