// Base URLs of tile requests as plain strings: the four URLs, the host replacement rule, the configured ports,
// percent-encoded query values, the nested URL kept raw and tile server paths restricted to URL-path characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbase/String.h"
#include "mtiles/30/TileBaseUrls.h"

namespace {

// Narrows each UTF-16 unit to one char, which is exact only up to 0x7F. That is enough for the
// URLs, where anything beyond ASCII is expected percent-encoded; a unit such as U+00E9 in a trace
// name becomes a single byte that is not UTF-8.
std::string ascii(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); i++)
        out += static_cast<char>(s.c_str()[i]);
    return out;
}

// Copies the null-terminated list into std::strings, so the tests compare values and hold no
// pointers into it. The fixed first argument "24" comes back in the last two URLs as the path
// before "?r=".
std::vector<std::string> build(const TileBaseUrls::Hosts& hosts, const char16_t* path, const char16_t* language,
                               const char16_t* mapCode, const char16_t* sid = u"s1")
{
    std::vector<std::string> out;
    String** list = TileBaseUrls::build(hosts, String(u"24"), String(sid), String(path), String(language),
                                        String(mapCode));
    // A null list and a list whose first entry is null both end the loop at once and give an empty
    // vector, which the path test counts as 0 URLs.
    for (String** p = list; p && *p; p++)
        out.push_back(ascii(**p));
    // The entries were copied above, so the list can go before the result is used.
    TileBaseUrls::freeList(list);
    return out;
}

// The empty primary host switches the replacement rule off, whatever the alternate is. Of the
// default ports, 80 is expected to be left out of the URL and 8080 to be written.
TileBaseUrls::Hosts hostsOf(const char16_t* host, const char16_t* primary = u"", const char16_t* alternate = u"",
                            int port = 80, int secondPort = 8080)
{
    TileBaseUrls::Hosts h;
    h.host = String(host);
    h.primary = String(primary);
    h.alternate = String(alternate);
    h.port = port;
    h.secondPort = secondPort;
    return h;
}

TEST(TileBaseUrlsTest, FourUrlsDirectOnBothPortsThenThroughTheAgent)
{
    const std::vector<std::string> expected = {
        "http://tiles.example/tiles/get?m=city&s=s1&l=en",
        "http://tiles.example:8080/tiles/get?m=city&s=s1&l=en",
        "http://tiles.example/24?r=http://tiles.example/tiles/get?m=city&s=s1&l=en",
        "http://tiles.example/24?r=http://tiles.example:8080/tiles/get?m=city&s=s1&l=en",
    };
    // Comparing whole vectors checks the count and the order too; the other tests rely on that
    // order when they index 0 and 1 for the direct URLs and 2 and 3 for the agent's.
    EXPECT_EQ(expected, build(hostsOf(u"tiles.example"), u"tiles/get", u"en", u"city"));
}

TEST(TileBaseUrlsTest, HostRuleAndPorts)
{
    struct Row {
        const char* name;
        TileBaseUrls::Hosts hosts;
        std::string first;
        std::string second;
    };
    const Row rows[] = {
        {"primary host in any case becomes the alternate",
         hostsOf(u"Primary.Example", u"primary.example", u"alt.example"), "http://alt.example/t?m=c&s=s1&l=en",
         "http://alt.example:8080/t?m=c&s=s1&l=en"},
        {"another host stays", hostsOf(u"other.example", u"primary.example", u"alt.example"),
         "http://other.example/t?m=c&s=s1&l=en", "http://other.example:8080/t?m=c&s=s1&l=en"},
        {"no primary host: the rule never applies", hostsOf(u"h.example", u"", u"alt.example"),
         "http://h.example/t?m=c&s=s1&l=en", "http://h.example:8080/t?m=c&s=s1&l=en"},
        {"configured ports", hostsOf(u"127.0.0.1", u"", u"", 40001, 40002), "http://127.0.0.1:40001/t?m=c&s=s1&l=en",
         "http://127.0.0.1:40002/t?m=c&s=s1&l=en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> urls = build(row.hosts, u"t", u"en", u"c");
        // An assertion rather than an expectation, because the lines below index up to urls[3].
        ASSERT_EQ(4u, urls.size());
        EXPECT_EQ(row.first, urls[0]);
        EXPECT_EQ(row.second, urls[1]);
        // The agent's URLs go to the same host and first port, the direct ones nested raw.
        const std::string agentHost = row.first.substr(0, row.first.find('/', 7));
        EXPECT_EQ(agentHost + "/24?r=" + row.first, urls[2]);
        EXPECT_EQ(agentHost + "/24?r=" + row.second, urls[3]);
    }
}

TEST(TileBaseUrlsTest, QueryValuesArePercentEncodedTheNestedUrlIsNot)
{
    const std::vector<std::string> urls =
        build(hostsOf(u"h.example"), u"tiles", u"pt BR", u"a&b=c?#", u"s\u00fc/1");
    ASSERT_EQ(4u, urls.size());
    // Raw "&", "=" or "#" in a value would end it early or start another parameter. The space
    // becomes %20 and not "+", and U+00FC is encoded from its two UTF-8 bytes, C3 BC.
    EXPECT_EQ("http://h.example/tiles?m=a%26b%3Dc%3F%23&s=s%C3%BC%2F1&l=pt%20BR", urls[0]);
    EXPECT_EQ("http://h.example/24?r=" + urls[0], urls[2]);
    EXPECT_EQ(std::string("-._~AZaz09"), ascii(TileBaseUrls::encodeQueryValue(String(u"-._~AZaz09"))));
    // In UTF-16 this character is a surrogate pair. The halves have to be joined into one code
    // point before the UTF-8 step, which gives four bytes; encoded one by one they would give six.
    EXPECT_EQ(std::string("%F0%9F%97%BA"), ascii(TileBaseUrls::encodeQueryValue(String(u"\U0001F5FA"))));
}

TEST(TileBaseUrlsTest, ServerPathsAreRestrictedToUrlPathCharacters)
{
    struct Row {
        const char16_t* path;
        bool accepted;
    };
    const Row rows[] = {
        {u"tiles/get", true},
        {u"a-b_c.d~e!$&'()*+,;=:@/x", true},
        {u"%2Ftiles%41", true},
        {u"", true},
        {u"tiles?z=1", false},
        {u"tiles#frag", false},
        {u"two words", false},
        {u"line\r\nX-Injected: 1", false},
        {u"bad%2", false},
        {u"bad%zz", false},
        {u"back\\slash", false},
        {u"t\u00e9", false},
        {u"quote\"d", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ascii(String(row.path)));
        EXPECT_EQ(row.accepted, TileBaseUrls::isUrlPath(String(row.path)));
        // build has to agree with isUrlPath: a refused path yields no URLs at all, not a shortened
        // or escaped one. The empty path is accepted and still gives four.
        EXPECT_EQ(row.accepted ? 4u : 0u, build(hostsOf(u"h.example"), row.path, u"en", u"c").size());
    }
}

} // namespace
