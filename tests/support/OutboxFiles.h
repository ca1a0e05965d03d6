// Reads back the messages the emulated phone's outbox wrote (<device root>/outbox/sms or mail), in sending order: the
// SMS files by their head lines, the mails through Python's email package (read_outbox_mail.py), so that a mail is
// read as any mail program would read it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/PythonBytes.h"

struct OutboxAttachment {
    std::string fileName;
    std::string contentType;
    std::string status;
    std::string data;
};

struct OutboxFile {
    std::string name;
    std::vector<std::pair<std::string, std::string>> head;
    std::string body;
    // Mails only: the attachments, and the defects the mail reader found (none in a well-formed mail).
    std::vector<OutboxAttachment> attachments;
    std::vector<std::string> defects;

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

namespace outboxfiles {

inline std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// The fields of a line split at tabs.
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        out.push_back(unescaped(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at)));
        if (tab == std::string::npos) return out;
        at = tab + 1;
    }
}

// The records read_outbox_mail.py wrote.
inline std::vector<OutboxFile> parseMails(const std::string& text) {
    std::vector<OutboxFile> out;
    size_t at = 0;
    auto line = [&]() {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string l = text.substr(at, end - at);
        at = end + 1;
        return l;
    };
    // n bytes, then the line feed after them.
    auto bytes = [&](size_t n) {
        std::string b = text.substr(at, n);
        at += n + 1;
        return b;
    };
    while (at < text.size()) {
        const std::string l = line();
        if (l.rfind("MAIL ", 0) == 0) {
            out.emplace_back();
            out.back().name = l.substr(5);
        } else if (out.empty()) {
            break;
        } else if (l.rfind("HEAD ", 0) == 0) {
            const std::vector<std::string> f = fields(l.substr(5));
            out.back().head.emplace_back(f[0], f.size() > 1 ? f[1] : "");
        } else if (l.rfind("DEFECT ", 0) == 0) {
            out.back().defects.push_back(l.substr(7));
        } else if (l.rfind("BODY ", 0) == 0) {
            out.back().body = bytes(std::stoul(l.substr(5)));
        } else if (l.rfind("ATTACHMENT ", 0) == 0) {
            const std::vector<std::string> f = fields(l.substr(11));
            OutboxAttachment a{f[0], f[1], f[2], ""};
            a.data = bytes(std::stoul(f[3]));
            out.back().attachments.push_back(a);
        }
    }
    return out;
}

// The SMS files "<n>.txt" of a folder: head lines, an empty line, the text.
inline std::vector<OutboxFile> readSms(const std::string& folder) {
    std::vector<std::pair<int, std::string>> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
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

}  // namespace outboxfiles

// kind: "sms" or "mail". Mail heads: "X-Message-Store", "X-Message-Flags", "X-Message-Status", "Subject" (decoded)
// and one "To" ("Cc", "Bcc") per recipient address.
inline std::vector<OutboxFile> readOutbox(const std::string& root, const std::string& kind) {
    const std::string folder = root + "/outbox/" + kind;
    if (kind != "mail")
        return outboxfiles::readSms(folder);
    return outboxfiles::parseMails(
        PythonBytes::runScript(std::string(OSTREL_SOURCE_DIR) + "/tests/support/read_outbox_mail.py", "'" + folder + "'"));
}
