// Fixture text and file helpers shared by the compression tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// The text of the Python-made streams tests/data/mzip/zlib15.bin and raw15.bin.
inline std::string zlibFixtureText() {
    std::string s;
    for (int i = 0; i < 3000; ++i) {
        s += "record " + std::to_string(i) + ": ";
        for (int k = 0; k < i % 5; ++k)
            s += "xyz";
        s += "\n";
    }
    return s;
}

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mzip/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
