// Runs a short Python 3 program and hands back what it wrote to standard output, byte for byte.
#pragma once

#include <cstdio>
#include <string>

class PythonBytes {
public:
    // The program's output; empty when python3 could not be run.
    static std::string run(const std::string& program) {
        std::string command = "python3 -c '" + program + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return std::string();
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
        return out;
    }
};
