// A small, strict XML reader: well-formedness, namespaces, the predefined entities; no DTD, capped in size and depth.
#include "platform/xml/XmlReader.h"

#include <utility>
#include <vector>

#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Turns UTF-8 bytes into a tree of XmlElement in one forward pass that stops at the first fault.
// parse checks size and encoding, converts the bytes to UTF-16 and hands them to a Parser, whose
// methods share the cursor pos. document runs misc, element and misc again; element reads a start
// tag and calls content, which calls element for each child, so nesting becomes recursion capped
// by maxDepth. Prefix bindings stay on the scope stack while their element is open. A failing
// method notes its reason through bad, and document turns it into the error text.
const std::u16string kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
const std::u16string kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool validUtf8(const unsigned char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2. A
        // continuation byte such as 0x80 in lead position matches none of the ranges and is
        // refused.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte must be followed by extra more bytes: with n = 5, i = 3 and extra = 2 only
        // one is left, and 5 - 3 <= 2 reports the cut-off sequence.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the
        // surrogate 0xD800, and F4 90 80 80 to 0x110000.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isSpace(char16_t c) {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// The colon counts as a name character because name() reads a prefixed name whole and split
// separates it later. Surrogate halves pass too, so characters beyond the basic plane are accepted
// unit by unit.
bool isNameStart(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0xFFFE);
}

bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}

// Characters XML allows in a document (surrogates come in pairs from the UTF-8 decoding).
bool isXmlChar(char16_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// One prefix binding of an element's scope.
struct Binding {
    std::u16string prefix;  // empty: the default namespace
    std::u16string uri;
};

class Parser {
public:
    Parser(std::u16string text, const XmlReader::Limits& limits) : s(std::move(text)), limits(limits) {}

    std::unique_ptr<XmlElement> document(std::string& error) {
        // A byte order mark is stepped over, not removed, so processingInstruction has to allow
        // for it when it checks where the document starts.
        if (!s.empty() && s[0] == 0xFEFF)
            pos = 1;
        // Checking all units up front lets text and CDATA be copied later without another test.
        // Character references can still bring in other characters, so characterReference tests
        // its own result.
        for (char16_t c : s) {
            if (!isXmlChar(c))
                return fail("character not allowed in XML", error);
        }
        if (!misc(true))
            return fail(fault, error);
        // misc also succeeds at stray text or at the end of the input, so the '<' is confirmed
        // before element, which steps over one character unchecked.
        if (!startsWith(u"<"))
            return fail("no root element", error);
        std::unique_ptr<XmlElement> root = element(1);
        if (!root || !misc(false))
            return fail(fault, error);
        // misc stops without complaint at anything it does not know, so a second root or trailing
        // text shows up here as unread input.
        if (pos != s.size())
            return fail("content after the root element", error);
        return root;
    }

private:
    std::unique_ptr<XmlElement> fail(const std::string& what, std::string& error) {
        error = what + " at character " + std::to_string(pos);
        return nullptr;
    }

    // Keeps the first reason, so nothing reported while the calls unwind can hide the cause. The
    // false it returns lets a caller report and leave in one statement.
    bool bad(const char* what) {
        if (fault.empty())
            fault = what;
        return false;
    }

    // The end of the input counts as a mismatch, so this may be called at any pos.
    bool startsWith(const char16_t* prefix) const {
        size_t i = 0;
        for (; prefix[i]; ++i) {
            if (pos + i >= s.size() || s[pos + i] != prefix[i])
                return false;
        }
        return true;
    }

    void skipSpace() {
        while (pos < s.size() && isSpace(s[pos]))
            ++pos;
    }

    // Moves past the next occurrence of end; false when there is none.
    bool skipPast(const std::u16string& end) {
        size_t at = s.find(end, pos);
        if (at == std::u16string::npos)
            return false;
        pos = at + end.size();
        return true;
    }

    // Comments, processing instructions and blanks before (prolog: also the XML declaration) or after the root.
    bool misc(bool prolog) {
        for (;;) {
            skipSpace();
            // Comments are tested before the general "<!" below, which would otherwise refuse them
            // as declarations.
            if (startsWith(u"<!--")) {
                if (!comment())
                    return false;
            } else if (startsWith(u"<?")) {
                if (!processingInstruction(prolog))
                    return false;
            } else if (startsWith(u"<!DOCTYPE") || startsWith(u"<!")) {
                return bad("document type declarations are not accepted");
            } else {
                return true;
            }
        }
    }

    bool comment() {
        // Stepping over all four opening characters first keeps the opening's own dashes from
        // serving as part of the closing mark.
        pos += 4;
        return skipPast(u"-->") || bad("unterminated comment");
    }

    // A processing instruction; the XML declaration, only first in the document, must not name another encoding.
    bool processingInstruction(bool prolog) {
        size_t start = pos;
        pos += 2;
        std::u16string target = name();
        if (target.empty())
            return bad("processing instruction without target");
        size_t bodyStart = pos;
        if (!skipPast(u"?>"))
            return bad("unterminated processing instruction");
        // Or-ing 0x20 folds ASCII capitals, so XML or Xml is also caught as the reserved target
        // and then refused below, where just the exact spelling xml passes.
        bool isDeclaration = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                             (target[2] | 0x20) == 'l';
        if (!isDeclaration)
            return true;
        // The declaration must start at index 0, or at 1 after a byte order mark; even a blank
        // before it makes it misplaced.
        if (!prolog || start != (s[0] == 0xFEFF ? 1u : 0u) || target != u"xml")
            return bad("misplaced XML declaration");
        // pos now stands after "?>", so those two characters are taken off the end of the body.
        std::u16string body = s.substr(bodyStart, pos - 2 - bodyStart);
        size_t enc = body.find(u"encoding");
        if (enc == std::u16string::npos)
            return true;
        size_t q = body.find_first_of(u"\"'", enc);
        if (q == std::u16string::npos)
            return bad("malformed XML declaration");
        size_t q2 = body.find(body[q], q + 1);
        if (q2 == std::u16string::npos)
            return bad("malformed XML declaration");
        std::u16string value = body.substr(q + 1, q2 - q - 1);
        // Encoding names compare without regard to case, so UTF-8 and utf-8 both pass.
        for (auto& c : value)
            c = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        return value == u"utf-8" || bad("encoding other than UTF-8");
    }

    // Returns an empty string and leaves pos alone when no name starts here; callers treat that as
    // a fault.
    std::u16string name() {
        size_t start = pos;
        if (pos >= s.size() || !isNameStart(s[pos]))
            return std::u16string();
        while (pos < s.size() && isNameChar(s[pos]))
            ++pos;
        return s.substr(start, pos - start);
    }

    // Replaces the reference at pos (just past '&') and appends it to out.
    bool reference(std::u16string& out) {
        // The distance cap keeps a stray '&' from pairing with a semicolon far off. "#x10FFFF"
        // takes 8 of the 12 characters, so four leading zeros still fit.
        size_t semi = s.find(u';', pos);
        if (semi == std::u16string::npos || semi - pos > 12)
            return bad("malformed reference");
        std::u16string ref = s.substr(pos, semi - pos);
        pos = semi + 1;
        // The replacement goes straight to out and is not scanned again, so an escaped ampersand
        // followed by "lt;" stays text and does not become '<'.
        if (ref == u"lt")
            out += u'<';
        else if (ref == u"gt")
            out += u'>';
        else if (ref == u"amp")
            out += u'&';
        else if (ref == u"apos")
            out += u'\'';
        else if (ref == u"quot")
            out += u'"';
        else if (ref.size() > 1 && ref[0] == '#')
            return characterReference(ref, out);
        else
            return bad("unknown entity");
        return true;
    }

    // ref is what stood between '&' and ';', such as "#65" or "#x41", which both give 'A'. The
    // caller has made sure that something follows the '#', so ref[1] exists.
    bool characterReference(const std::u16string& ref, std::u16string& out) {
        bool hex = ref[1] == 'x';
        size_t i = hex ? 2 : 1;
        if (i >= ref.size())
            return bad("malformed character reference");
        uint32_t cp = 0;
        for (; i < ref.size(); ++i) {
            char16_t c = ref[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return bad("malformed character reference");
            cp = cp * (hex ? 16 : 10) + digit;
            // Testing after each digit keeps cp within 0x10FFFF before the next one, so the
            // largest step, 0x10FFFF * 16 + 15, still fits 32 bits.
            if (cp > 0x10FFFF)
                return bad("character reference out of range");
        }
        bool allowed = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0xD7FF) ||
                       (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
        if (!allowed)
            return bad("character reference to a character not allowed");
        // Beyond the basic plane a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        return true;
    }

    // A quoted attribute value with references replaced and blanks normalised to spaces.
    bool attributeValue(std::u16string& out) {
        if (pos >= s.size() || (s[pos] != '"' && s[pos] != '\''))
            return bad("attribute value not quoted");
        char16_t quote = s[pos++];
        while (pos < s.size() && s[pos] != quote) {
            char16_t c = s[pos];
            if (c == '<')
                return bad("'<' in an attribute value");
            // A referenced character is appended as it is: a line feed written as a reference
            // survives while a literal one becomes a space, and a referenced quote does not end
            // the value.
            if (c == '&') {
                ++pos;
                if (!reference(out))
                    return false;
                continue;
            }
            // CR LF counts as one line break and so gives one space, not two.
            if (c == 0x0D && pos + 1 < s.size() && s[pos + 1] == 0x0A)
                ++pos;
            out += isSpace(c) ? u' ' : c;
            ++pos;
        }
        if (pos >= s.size())
            return bad("unterminated attribute value");
        ++pos;
        return true;
    }

    // The namespace URI bound to prefix in the current scope; false when it is not bound.
    bool resolve(const std::u16string& prefix, std::u16string& uri) const {
        if (prefix == u"xml") {
            uri = kXmlNamespace;
            return true;
        }
        // Searching from the innermost binding outwards lets an inner declaration hide an outer
        // one of the same prefix.
        for (size_t i = scope.size(); i-- > 0;) {
            if (scope[i].prefix == prefix) {
                uri = scope[i].uri;
                return true;
            }
        }
        // Without a default namespace an unprefixed name is in no namespace, whereas an undeclared
        // prefix is a fault. An empty xmlns value has the same effect through a binding with an
        // empty uri.
        if (prefix.empty()) {
            uri.clear();
            return true;
        }
        return false;
    }

    static void split(const std::u16string& qname, std::u16string& prefix, std::u16string& local) {
        size_t colon = qname.find(u':');
        if (colon == std::u16string::npos) {
            prefix.clear();
            local = qname;
        } else {
            prefix = qname.substr(0, colon);
            local = qname.substr(colon + 1);
        }
    }

    // Allows one colon at most, with a name on both sides: "a:b" passes, while ":b", "a:", "a:b:c"
    // and "a:1" do not. split relies on this, as it looks at the first colon alone.
    static bool wellFormedQName(const std::u16string& qname) {
        size_t colon = qname.find(u':');
        if (colon == std::u16string::npos)
            return true;
        return colon > 0 && colon + 1 < qname.size() && qname.find(u':', colon + 1) == std::u16string::npos &&
               isNameStart(qname[colon + 1]);
    }

    // The element at pos ('<'), with everything inside it.
    std::unique_ptr<XmlElement> element(int depth) {
        // Tested before anything is read, since each level takes call stack for element and
        // content.
        if (depth > limits.maxDepth) {
            bad("elements nested too deeply");
            return nullptr;
        }
        ++pos;
        std::u16string qname = name();
        if (qname.empty() || !wellFormedQName(qname)) {
            bad("malformed element name");
            return nullptr;
        }
        std::vector<std::pair<std::u16string, std::u16string>> rawAttributes;
        // Bindings from this tag go on top of scope and are cut back to this mark when the element
        // is done. After a fault they may stay, because the parse ends there.
        size_t scopeMark = scope.size();
        bool empty = false;
        for (;;) {
            // Noted before the blanks are skipped: an attribute needs a blank before it, so
            // b="1"c="2" is refused, but the end of the tag does not.
            bool spaced = pos < s.size() && isSpace(s[pos]);
            skipSpace();
            if (startsWith(u"/>")) {
                pos += 2;
                empty = true;
                break;
            }
            if (startsWith(u">")) {
                ++pos;
                break;
            }
            std::u16string attrName = name();
            if (attrName.empty() || !spaced || !wellFormedQName(attrName)) {
                bad("malformed attribute");
                return nullptr;
            }
            skipSpace();
            if (!startsWith(u"=")) {
                bad("attribute without value");
                return nullptr;
            }
            ++pos;
            skipSpace();
            std::u16string value;
            if (!attributeValue(value))
                return nullptr;
            // Catches a repeated spelling; two spellings of one expanded name can be compared only
            // after the prefixes are resolved, further down.
            for (const auto& a : rawAttributes) {
                if (a.first == attrName) {
                    bad("attribute given twice");
                    return nullptr;
                }
            }
            // Declarations are bound while the tag is read, but names are resolved after its end,
            // because a declaration also covers the element's own name and attributes written
            // before it.
            if (attrName == u"xmlns")
                scope.push_back(Binding{std::u16string(), value});
            else if (attrName.compare(0, 6, u"xmlns:") == 0) {
                // A prefix cannot be bound to an empty URI or be called xmlns, and the prefix xml
                // and its URI are accepted only as a pair.
                if (value.empty() || attrName == u"xmlns:xmlns" || (attrName == u"xmlns:xml") != (value == kXmlNamespace)) {
                    bad("namespace declaration not allowed");
                    return nullptr;
                }
                scope.push_back(Binding{attrName.substr(6), value});
            }
            rawAttributes.emplace_back(std::move(attrName), std::move(value));
        }

        auto e = std::make_unique<XmlElement>();
        std::u16string prefix;
        split(qname, prefix, e->localName);
        if (!resolve(prefix, e->ns)) {
            bad("unbound namespace prefix");
            return nullptr;
        }
        for (auto& a : rawAttributes) {
            XmlAttribute attr;
            std::u16string attrPrefix;
            split(a.first, attrPrefix, attr.localName);
            // Declarations stay in the attribute list under their own namespace. An attribute
            // without a prefix keeps an empty ns, since the default namespace applies to elements
            // alone.
            if (a.first == u"xmlns" || attrPrefix == u"xmlns")
                attr.ns = kXmlnsNamespace;
            else if (!attrPrefix.empty() && !resolve(attrPrefix, attr.ns)) {
                bad("unbound namespace prefix");
                return nullptr;
            }
            attr.value = std::move(a.second);
            // With p and q bound to one URI, p:x and q:x are the same attribute and are refused.
            for (const auto& other : e->attributes) {
                if (other.ns == attr.ns && other.localName == attr.localName) {
                    bad("attribute given twice");
                    return nullptr;
                }
            }
            e->attributes.push_back(std::move(attr));
        }
        // content runs before scope is cut back, so the children see this element's bindings.
        if (!empty && !content(*e, qname, depth))
            return nullptr;
        scope.resize(scopeMark);
        return e;
    }

    // Everything between the start tag and the matching end tag.
    bool content(XmlElement& e, const std::u16string& qname, int depth) {
        for (;;) {
            if (pos >= s.size())
                return bad("unterminated element");
            char16_t c = s[pos];
            if (c == '&') {
                ++pos;
                if (!reference(e.text))
                    return false;
            } else if (c != '<') {
                // The two brackets have already been appended as text; the '>' completes the
                // forbidden sequence. The end of a CDATA section does not get here, as its branch
                // moves pos past it.
                if (c == '>' && pos >= 2 && s[pos - 1] == ']' && s[pos - 2] == ']')
                    return bad("']]>' in text");
                // For CR LF pos moves on to the LF while c stays CR, so the pair adds one line
                // feed, as a lone CR does.
                if (c == 0x0D && pos + 1 < s.size() && s[pos + 1] == 0x0A)
                    ++pos;
                e.text += c == 0x0D ? u'\n' : c;
                ++pos;
            } else if (startsWith(u"</")) {
                pos += 2;
                // The end tag is compared as written, prefix included, so another prefix for the
                // same URI does not close the element.
                std::u16string endName = name();
                skipSpace();
                if (endName != qname || !startsWith(u">"))
                    return bad("end tag does not match");
                ++pos;
                return true;
            } else if (startsWith(u"<!--")) {
                if (!comment())
                    return false;
            } else if (startsWith(u"<![CDATA[")) {
                // Nothing is interpreted up to the closing mark, so '<' and '&' enter the text as
                // they are.
                pos += 9;
                size_t end = s.find(u"]]>", pos);
                if (end == std::u16string::npos)
                    return bad("unterminated CDATA section");
                e.text.append(s, pos, end - pos);
                pos = end + 3;
            } else if (startsWith(u"<?")) {
                if (!processingInstruction(false))
                    return false;
            } else if (startsWith(u"<!")) {
                return bad("declaration inside an element");
            } else {
                std::unique_ptr<XmlElement> child = element(depth + 1);
                if (!child)
                    return false;
                e.children.push_back(std::move(child));
            }
        }
    }

    std::u16string s;
    // Held by reference, so the Limits object must outlive the parser; parse keeps the parser
    // within its own call.
    const XmlReader::Limits& limits;
    size_t pos = 0;
    // Bindings of the open elements, innermost last.
    std::vector<Binding> scope;
    std::string fault;
};

}  // namespace

std::unique_ptr<XmlElement> XmlReader::parse(const char* bytes, size_t length, std::string& error,
                                             const Limits& limits) {
    // The size is tested before the bytes are scanned or converted; a length equal to maxBytes is
    // still accepted.
    if (length > limits.maxBytes) {
        error = "document larger than " + std::to_string(limits.maxBytes) + " bytes";
        return nullptr;
    }
    if (!validUtf8(reinterpret_cast<const unsigned char*>(bytes), length)) {
        error = "malformed UTF-8";
        return nullptr;
    }
    Parser parser(fromUtf8(bytes, length), limits);
    return parser.document(error);
}

}  // namespace plat
