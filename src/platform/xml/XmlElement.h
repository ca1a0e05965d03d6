// One element of a parsed XML document: its expanded name, attributes, direct text and child elements.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {

// An attribute by namespace URI (empty: none) and local name, with its normalised value.
struct XmlAttribute {
    std::u16string ns;
    std::u16string localName;
    std::u16string value;
};

class XmlElement {
public:
    // The namespace URI (empty: no namespace) and the local name, without prefix.
    std::u16string ns;
    std::u16string localName;
    // The character data directly inside this element (entities and character references replaced, CDATA
    // included), all its pieces joined; the text of child elements stays with them.
    std::u16string text;
    std::vector<XmlAttribute> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;

    // The first child element with this namespace URI and local name, or null.
    const XmlElement* child(const std::u16string& childNs, const std::u16string& childName) const {
        for (const auto& c : children) {
            if (c->ns == childNs && c->localName == childName)
                return c.get();
        }
        return nullptr;
    }

    // The attribute with this namespace URI and local name, or null.
    const XmlAttribute* attribute(const std::u16string& attrNs, const std::u16string& attrName) const {
        for (const auto& a : attributes) {
            if (a.ns == attrNs && a.localName == attrName)
                return &a;
        }
        return nullptr;
    }
};

}  // namespace plat
