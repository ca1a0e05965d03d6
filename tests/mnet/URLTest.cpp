// URL parsing: protocol, authority, port, file, reference, the url: prefix and resolution against a context.
#include "mnet/HttpURLConnection.h"
#include "mnet/MalformedURLException.h"
#include "mnet/NetTestSupport.h"
#include "mnet/URL.h"

#include <gtest/gtest.h>

using MNET::URL;

namespace {

struct Parsed {
    std::string protocol, host;
    int port;
    std::string file, ref;
};

Parsed fields(const URL& u) {
    return Parsed{narrow(u.getProtocol()), narrow(u.getHost()), u.getPort(), narrow(u.getFile()), narrow(u.getRef())};
}

struct Case {
    const char* label;
    const char* context;  // null: none
    const char* text;
    Parsed expected;
    const char* error = nullptr;  // the expected parse error, null: none
};

class URLParses : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(URLParses, Fields) {
    const Case& c = GetParam();
    Exception* err = nullptr;
    URL* context = c.context ? new URL(String(c.context), err) : nullptr;
    ASSERT_EQ(err, nullptr);
    URL u(context, String(c.text), err);
    if (c.error)
        EXPECT_EQ(messageOf(err), c.error);
    else
        EXPECT_EQ(err, nullptr) << messageOf(err);
    Parsed p = fields(u);
    EXPECT_EQ(p.protocol, c.expected.protocol);
    EXPECT_EQ(p.host, c.expected.host);
    EXPECT_EQ(p.port, c.expected.port);
    EXPECT_EQ(p.file, c.expected.file);
    EXPECT_EQ(p.ref, c.expected.ref);
    delete err;
    delete context;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, URLParses,
    ::testing::Values(
        Case{"Full", nullptr, "web://h:8080/a/b.html#top", {"web", "h", 8080, "/a/b.html", "top"}},
        Case{"UpperCaseProtocolNoPath", nullptr, "WEB://h", {"web", "h", -1, "", ""}},
        Case{"UrlPrefixAndBlanks", nullptr, "  url:web://h/x \t", {"web", "h", -1, "/x", ""}},
        Case{"QueryKept", nullptr, "web://h/a?x=1&y=2", {"web", "h", -1, "/a?x=1&y=2", ""}},
        Case{"RelativeFile", "web://h:81/a/b.html", "c.html", {"web", "h", 81, "/a/c.html", ""}},
        Case{"RelativeRoot", "web://h/a/b.html", "/root.html", {"web", "h", -1, "/root.html", ""}},
        Case{"RelativeAuthority", "web://h:81/a/b.html", "//g/x", {"web", "g", -1, "/x", ""}},
        Case{"SameProtocolRelative", "web://h/a/b.html", "web:c.html", {"web", "h", -1, "/a/c.html", ""}},
        Case{"OtherProtocolTakesNothing", "web://h/a/b.html", "other:c.html", {"other", "", -1, "c.html", ""}},
        Case{"EmptyProtocolTakesNothing", "web://h/a/b.html", ":c.html", {"", "", -1, "c.html", ""}, "no protocol"},
        Case{"DotSegments", nullptr, "web://h/a/./b/../c", {"web", "h", -1, "/a/c", ""}},
        Case{"DotDotAtRoot", nullptr, "web://h/../c", {"web", "h", -1, "/c", ""}},
        Case{"DotDotPastRoot", nullptr, "web://h/a/../../c", {"web", "h", -1, "/c", ""}},
        Case{"EmptyPortIsZero", nullptr, "web://h:/x", {"web", "h", 0, "/x", ""}},
        Case{"PortWithoutHost", nullptr, "web://:8080/x", {"web", "", 8080, "/x", ""}},
        Case{"PortLeadingDigits", nullptr, "web://h:80ab/x", {"web", "h", 80, "/x", ""}},
        Case{"ReferenceNotInAuthority", nullptr, "web://h#frag/x", {"web", "h", -1, "", "frag/x"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(URL, NoProtocolIsMalformed) {
    Exception* err = nullptr;
    URL u(String("just/a/path"), err);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "no protocol");
    EXPECT_TRUE(err->instanceof(OID_EXCEPTION));
    EXPECT_FALSE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_EQ(narrow(u.getFile()), "just/a/path");  // parsing goes on
    delete err;
}

TEST(URL, CopyAndOpenConnection) {
    Exception* err = nullptr;
    URL u(String("http://h:81/a#r"), err);
    URL copy(u);
    EXPECT_EQ(narrow(copy.getHost()), "h");
    EXPECT_EQ(copy.getPort(), 81);
    EXPECT_EQ(narrow(copy.getRef()), "r");
    HttpURLConnection* c = u.openConnection();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(narrow(c->getURL().getFile()), "/a");
    EXPECT_EQ(c->getInputStream(), nullptr);  // nothing before connect
    delete c;
    u.set(String("x"), String("y"), 1, String("/f"), String("z"));
    EXPECT_EQ(narrow(u.getProtocol()), "x");
    EXPECT_EQ(narrow(u.getFile()), "/f");
}

TEST(URL, ForLogKeepsSchemeHostAndPathOnly) {
    struct Row {
        const char* text;
        const char* shown;
    };
    const Row rows[] = {
        {"http://reader:pw98765@maps.example.test:8080/tiles/a.gif?s=s123#top",
         "http://maps.example.test:8080/tiles/a.gif"},
        {"https://a@b@maps.example.test/x", "https://maps.example.test/x"},
        {"//reader:pw98765@maps.example.test/page", "//maps.example.test/page"},
        {"http://maps.example.test?next=http://u:p@other.example.test/", "http://maps.example.test"},
        {"/path?next=http://u:p@other.example.test/", "/path"},
        {"skin\\logo", "skin\\logo"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(narrow(URL::forLog(String(row.text))), row.shown) << row.text;
}
