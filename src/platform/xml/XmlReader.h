// A small XML reader for answers from outside: UTF-8 documents into a tree of elements with namespaces resolved.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/xml/XmlElement.h"

namespace plat {

class XmlReader {
public:
    // Caps on what a document may make the reader do.
    struct Limits {
        size_t maxBytes = 1 << 20;  // the whole document
        int maxDepth = 64;          // nested elements, the root at depth 1
    };

    // Parses a whole UTF-8 document (an optional XML declaration naming UTF-8, comments and processing
    // instructions, one root element). Only the five predefined entities and character references are
    // replaced; a document type declaration (and so any other entity) is refused. Returns the root, or null
    // with a short description of the first fault and its character offset in error.
    static std::unique_ptr<XmlElement> parse(const char* bytes, size_t length, std::string& error,
                                             const Limits& limits);
    static std::unique_ptr<XmlElement> parse(const char* bytes, size_t length, std::string& error) {
        return parse(bytes, length, error, Limits());
    }
};

}  // namespace plat
