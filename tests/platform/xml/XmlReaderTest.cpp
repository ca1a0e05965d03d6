// The XML reader: namespaces, text and references, and the documents it refuses (DTDs, malformed ones, caps).
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"
#include "platform/xml/XmlReader.h"

using plat::XmlElement;
using plat::XmlReader;

namespace {

// Passes the length from doc.size(), so a NUL inside a document reaches the reader instead of
// ending it. No limits are given, so tests using this helper run under the reader's defaults.
std::unique_ptr<XmlElement> parse(const std::string& doc, std::string& error) {
    return XmlReader::parse(doc.data(), doc.size(), error);
}

// The tree holds UTF-16 strings. Converting them lets expectations use plain narrow literals, with
// non-ASCII characters spelled as UTF-8 bytes.
std::string utf8(const std::u16string& s) {
    return plat::toUtf8(s.data(), s.size());
}

}  // namespace

TEST(XmlReaderTest, SoapEnvelopeByNamespaceAndLocalName) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
        "<soap:Body><R xmlns=\"http://t.example/ns\"><A>1</A><x:A xmlns:x=\"http://other/\">2</x:A>"
        "<B xsi:nil=\"true\"/></R></soap:Body></soap:Envelope>";
    std::string error;
    auto root = parse(doc, error);
    // Asserts rather than expects, because the lines below dereference root; a failure prints the
    // reader's message.
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(utf8(root->localName), "Envelope");
    EXPECT_EQ(utf8(root->ns), "http://schemas.xmlsoap.org/soap/envelope/");
    const XmlElement* body = root->child(u"http://schemas.xmlsoap.org/soap/envelope/", u"Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->child(u"", u"Body"), nullptr);
    const XmlElement* r = body->child(u"http://t.example/ns", u"R");
    ASSERT_NE(r, nullptr);
    // The children are A, x:A and B. Both A elements share a local name, so only the namespace
    // passed to child() tells the one holding 1 from the one holding 2.
    ASSERT_EQ(r->children.size(), 3u);
    EXPECT_EQ(utf8(r->child(u"http://t.example/ns", u"A")->text), "1");
    EXPECT_EQ(utf8(r->child(u"http://other/", u"A")->text), "2");
    // B has no prefix and takes the default namespace declared on its parent R, while its xsi
    // prefix is bound three levels up on Envelope. Both bindings must still be in scope here.
    const XmlElement* b = r->child(u"http://t.example/ns", u"B");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->attribute(u"http://www.w3.org/2001/XMLSchema-instance", u"nil"), nullptr);
    EXPECT_EQ(utf8(b->attribute(u"http://www.w3.org/2001/XMLSchema-instance", u"nil")->value), "true");
    // An unprefixed attribute is in no namespace, whatever the default namespace.
    auto plain = parse("<a xmlns='urn:d' k='v'/>", error);
    ASSERT_TRUE(plain) << error;
    EXPECT_NE(plain->attribute(u"", u"k"), nullptr);
    EXPECT_EQ(utf8(plain->ns), "urn:d");
}

TEST(XmlReaderTest, TextReferencesCdataAndLineEnds) {
    std::string error;
    // The element's text is gathered across everything between its tags: references are decoded,
    // CDATA is copied raw, and the comment and processing instruction add nothing. CR LF and a
    // lone CR each become one LF, so "a\r\nb\rc" gives "a\nb\nc". The d after the child is then
    // appended, ending the text in "cd".
    auto e = parse("<t a='x\ty&#9;z&amp;'>&lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#x10348;"
                   "<![CDATA[<raw&>]]><!-- gone --><?pi also gone?>a\r\nb\rc<c>kid</c>d</t>",
                   error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(utf8(e->text), "<>&'\" AB\xF0\x90\x8D\x88<raw&>a\nb\ncd");
    // A literal blank in an attribute becomes a space, a referenced one stays.
    EXPECT_EQ(utf8(e->attributes[0].value), "x y\tz&");
    // A child's text stays with the child, which is why "kid" is missing from the parent's text
    // above.
    EXPECT_EQ(utf8(e->children[0]->text), "kid");
}

TEST(XmlReaderTest, ByteOrderMarkAndNonAsciiText) {
    std::string error;
    // The three-byte mark may precede the XML declaration, whereas the blank in the
    // LateDeclaration case below may not. The result is compared as UTF-16, without going through
    // utf8().
    auto e = parse("\xEF\xBB\xBF<?xml version='1.0'?><n>Z\xC3\xBCrich \xE2\x82\xAC</n>", error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->text, u"Z\u00FCrich \u20AC");
}

// The name becomes the suffix of the generated test, so it must be unique in the table and use
// only characters GoogleTest accepts. The document is a std::string so that it can carry a NUL
// byte.
struct Refused {
    const char* name;
    std::string doc;
};

class XmlReaderRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(XmlReaderRefuses, WithAnError) {
    std::string error;
    // Refusal has two parts: a null result and a non-empty message.
    EXPECT_FALSE(parse(GetParam().doc, error));
    EXPECT_FALSE(error.empty());
}

// Some cases sit right at a boundary. 0x110000 is one past the last code point, C0 AF is an
// overlong form of "/", and ED A0 80 encodes the surrogate D800. In DuplicateExpandedAttribute, p
// and q are both bound to "u", so p:k and q:k are the same attribute. NulByte needs its explicit
// length of 8 (3 + 1 + 4), since a plain literal would be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlReaderRefuses,
    ::testing::Values(
        Refused{"Empty", ""}, Refused{"OnlyBlanks", " \n"}, Refused{"TextOnly", "hello"},
        Refused{"Doctype", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
        Refused{"ExternalEntity", "<!DOCTYPE a SYSTEM 'file:///etc/passwd'><a/>"},
        Refused{"DeclarationInside", "<a><!ENTITY e 'x'></a>"}, Refused{"UnknownEntity", "<a>&nbsp;</a>"},
        Refused{"UnterminatedReference", "<a>&amp</a>"}, Refused{"ReferenceToNul", "<a>&#0;</a>"},
        Refused{"ReferenceToSurrogate", "<a>&#xD800;</a>"}, Refused{"ReferenceTooLarge", "<a>&#x110000;</a>"},
        Refused{"ReferenceNotANumber", "<a>&#x;</a>"}, Refused{"MismatchedEnd", "<a><b></a></b>"},
        Refused{"Unclosed", "<a><b></b>"}, Refused{"TwoRoots", "<a/><b/>"}, Refused{"TextAfterRoot", "<a/>x"},
        Refused{"UnboundPrefix", "<p:a/>"}, Refused{"UnboundAttributePrefix", "<a p:k='1'/>"},
        Refused{"EmptyPrefixBinding", "<p:a xmlns:p=''/>"}, Refused{"DuplicateAttribute", "<a k='1' k='2'/>"},
        Refused{"DuplicateExpandedAttribute", "<a xmlns:p='u' xmlns:q='u' p:k='1' q:k='2'/>"},
        Refused{"UnquotedAttribute", "<a k=1/>"}, Refused{"LessThanInAttribute", "<a k='<'/>"},
        Refused{"AttributesNotApart", "<a k='1'j='2'/>"}, Refused{"ControlCharacter", std::string("<a>\x01</a>")},
        Refused{"NulByte", std::string("<a>\0</a>", 8)}, Refused{"BadUtf8", "<a>\xC3</a>"},
        Refused{"OverlongUtf8", "<a>\xC0\xAF</a>"}, Refused{"Utf8Surrogate", "<a>\xED\xA0\x80</a>"},
        Refused{"OtherEncoding", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>"},
        Refused{"LateDeclaration", " <?xml version='1.0'?><a/>"}, Refused{"CdataEndInText", "<a>]]></a>"},
        Refused{"UnterminatedComment", "<a><!-- x</a>"}, Refused{"UnterminatedCdata", "<a><![CDATA[x</a>"},
        Refused{"BadName", "<1a/>"}, Refused{"ColonOnlyPrefix", "<:a/>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlReaderTest, DepthCap) {
    XmlReader::Limits limits;
    // The root counts as level one and the cap is inclusive: four nested elements pass, five fail.
    limits.maxDepth = 4;
    std::string error;
    std::string four = "<a><a><a><a/></a></a></a>";
    EXPECT_TRUE(XmlReader::parse(four.data(), four.size(), error, limits)) << error;
    std::string five = "<a><a><a><a><a/></a></a></a></a>";
    EXPECT_FALSE(XmlReader::parse(five.data(), five.size(), error, limits));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
    // The default cap stops a deep document long before the stack would.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_FALSE(parse(deep, error));
}

TEST(XmlReaderTest, SizeCap) {
    XmlReader::Limits limits;
    // This cap is inclusive too: 3 + 9 + 4 = 16 bytes pass, and one more digit is refused.
    limits.maxBytes = 16;
    std::string error;
    std::string sixteen = "<a>012345678</a>";
    // Guards the boundary itself, so an edit to the literal can't quietly move it off the cap.
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_TRUE(XmlReader::parse(sixteen.data(), sixteen.size(), error, limits)) << error;
    std::string seventeen = "<a>0123456789</a>";
    EXPECT_FALSE(XmlReader::parse(seventeen.data(), seventeen.size(), error, limits));
    // The message names the configured limit, 16, not the document's own size of 17.
    EXPECT_NE(error.find("larger than 16 bytes"), std::string::npos);
}
