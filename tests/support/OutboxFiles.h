// Reads back the messages the emulated phone's outbox wrote (<device root>/outbox/sms or mail), in sending order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct OutboxFile {
    std::string name;
    std::vector<std::pair<std::string, std::string>> head;
    std::string body;

    // The first head value of a name, "" when absent.
    std::string value(const std::string& key) const {
        for (const auto& [k, v] : head)
            if (k == key) return v;
        return "";
    }
    std::vector<std::string> values(const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& [k, v] : head)
            if (k == key) out.push_back(v);
        return out;
    }
};

// kind: "sms" or "mail". Only the numbered message files, not their attachments.
inline std::vector<OutboxFile> readOutbox(const std::string& root, const std::string& kind) {
    std::vector<std::pair<int, std::string>> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root + "/outbox/" + kind, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() > 4 && name.find('.') == name.size() - 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            files.emplace_back(std::stoi(name), e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<OutboxFile> out;
    for (const auto& [n, path] : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        OutboxFile f;
        f.name = std::filesystem::path(path).filename().string();
        size_t at = 0;
        while (at < text.size() && text[at] != '\n') {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            size_t colon = line.find(": ");
            f.head.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        f.body = at < text.size() ? text.substr(at + 1) : "";
        out.push_back(f);
    }
    return out;
}
