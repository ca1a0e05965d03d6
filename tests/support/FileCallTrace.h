// Runs the current test once more in a child process under strace and hands back the file calls it made, so that a
// test can check the order of syncs and renames that no file content shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

class FileCallTrace {
public:
    // Set in the child: the test does its work and nothing else.
    static bool inChild() { return std::getenv(CHILD) != nullptr; }

    // Whether strace can trace a child here (it may be missing or refused by the container).
    static bool available() { return std::system("strace -qq -e trace=none true >/dev/null 2>&1") == 0; }

    // The child's calls, one line each: "fsync <path>" (the path of the file or folder the descriptor was opened on)
    // and "rename <from> <to>"; empty when the child could not be run.
    static std::vector<std::string> runCurrentTest() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        // A name of this run's own: runs of the same test at once (two build trees) must not share the log.
        std::random_device random;
        std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("filecalls-" + std::to_string(random()) + "-" + info->name() + ".txt");
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The leak checker cannot run under a tracer; the parent's run checks leaks.
        std::string command = std::string(CHILD) + "=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " +
                              "strace -f -qq -e trace=open,openat,fsync,fdatasync,rename,renameat,renameat2 -o '" +
                              log.string() + "' '" + self + "' --gtest_filter='" + filter + "' >/dev/null 2>&1";
        std::vector<std::string> calls;
        if (std::system(command.c_str()) != 0) {
            std::filesystem::remove(log);
            return calls;
        }
        std::ifstream in(log);
        std::map<std::string, std::string> paths;  // "pid fd" -> path
        std::regex open(R"re(^(\d+)\s+open(?:at)?\((?:AT_FDCWD, )?"([^"]*)".*\)\s+=\s+(\d+))re");
        std::regex sync(R"re(^(\d+)\s+f(?:data)?sync\((\d+)\)\s+=\s+0)re");
        std::regex rename(
            R"re(^(\d+)\s+rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*\)\s+=\s+0)re");
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_search(line, m, open))
                paths[m[1].str() + " " + m[3].str()] = m[2].str();
            else if (std::regex_search(line, m, sync))
                calls.push_back("fsync " + paths[m[1].str() + " " + m[2].str()]);
            else if (std::regex_search(line, m, rename))
                calls.push_back("rename " + m[2].str() + " " + m[3].str());
        }
        in.close();
        std::filesystem::remove(log);
        return calls;
    }

private:
    static constexpr const char* CHILD = "OSTREL_FILE_CALL_TRACE_CHILD";
};
