// Runs a short Python 3 program or script and hands back what it wrote to standard output, byte for byte.
#pragma once

#include <cstdio>
#include <string>

class PythonBytes {
public:
    // The program's output; empty when python3 could not be run.
    static std::string run(const std::string& program) { return output("python3 -c '" + program + "'"); }
    // The output of the script at path, given one argument; empty when python3 could not be run.
    static std::string runScript(const std::string& path, const std::string& argument)
    {
        return output("python3 " + path + " " + argument);
    }

private:
    static std::string output(const std::string& command)
    {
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
