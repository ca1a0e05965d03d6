// Zip archives made by the zip tool: lookup without case, stored and deflated entries, folders,
// passwords, damaged data and sizes that cannot be true.
#include "mbase/ByteArrayInputStream.h"
#include "mbase/File.h"
#include "mbase/IOException.h"
#include "mzip/ZipFile.h"
#include "support/ByteStrings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

String fixturePath(const char* name) {
    return String((std::string(OSTREL_TEST_DATA_DIR) + "/mzip/" + name).c_str());
}

std::string hostText(const char* relative) {
    std::string text;
    if (std::string(relative) == "deflated.txt") {
        // Rebuilds the archived text instead of storing a second copy. Each line is 42 bytes with
        // its newline, so the whole is 84000 bytes and drain needs many reads of its 1000-byte
        // buffer.
        for (int i = 0; i < 2000; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "line %05d of a text that compresses well\n", i);
            text += line;
        }
        return text;
    }
    if (std::string(relative) == "stored.txt")
        return "stored bytes, kept as they are\n";
    // An unknown name gives an empty text, so a misspelt case fails its comparison unless the
    // entry is empty too.
    return text;
}

std::string drain(InputStream* in) {
    std::string out;
    unsigned char buf[1000];
    Exception* err = nullptr;
    for (;;) {
        int n = in->read(buf, 0, sizeof buf, err);
        // Both the end of the stream and a failed read stop the loop; the check on err afterwards
        // tells them apart.
        if (n <= 0)
            break;
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    EXPECT_EQ(err, nullptr);
    return out;
}

// An open archive with its error slot. The order of the members matters: they are initialised as
// declared, so err is null before the constructor of zip may set it, and file exists before zip
// takes its address. With err declared after zip, its initialiser would wipe out an open error.
struct Archive {
    explicit Archive(const char* name) : file(fixturePath(name)), zip(&file, ZipFile::OPEN_READ, err) {}
    ~Archive() { delete err; }
    File file;
    Exception* err = nullptr;
    ZipFile zip;
};

// A null e gives false, so a missing exception fails the check instead of crashing the test.
bool messageIs(Exception* e, const char* text) {
    return e && e->getMessage().equals(String(text).c_str());
}


}  // namespace

TEST(ZipFile, LooksUpWithoutCaseAndWithBackslashes) {
    Archive a("plain.zip");
    ASSERT_EQ(a.err, nullptr);
    // Upper case and a backslash both differ from the spelling "icons/map.png" used for other
    // lookups. Tests here delete the streams they get but not the entries.
    ZipEntry* e = a.zip.getEntry(String("Icons\\Map.PNG"), a.err);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->name.equals(u"Icons\\Map.PNG"));  // the name as asked for
    EXPECT_EQ(e->size, 21);
    EXPECT_EQ(e->method, 0);
    EXPECT_EQ(e->crc, 0x1481382b);
    // Bit 0 of a zip entry's flags marks encryption; ReadsWithTheRightPassword expects it to be 1
    // in secret.zip.
    EXPECT_EQ(e->flag & 1, 0);
    EXPECT_FALSE(e->isDirectory());
    EXPECT_TRUE(e->instanceof(OID_ZIPENTRY));
    EXPECT_TRUE(a.zip.instanceof(OID_ZIPFILE));
}

TEST(ZipFile, CharacterAbove255IsLookedUpAsQuestionMark) {
    Archive a("plain.zip");
    // U+0101 is 257, just above 255, so the name searched for becomes "x?y.txt", which plain.zip
    // has to contain.
    ZipEntry* e = a.zip.getEntry(String(u"x\u0101y.txt"), a.err);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 10);
}

TEST(ZipFile, AbsentEntryIsNullWithoutError) {
    Archive a("plain.zip");
    EXPECT_EQ(a.zip.getEntry(String("missing.txt"), a.err), nullptr);
    EXPECT_EQ(a.zip.getInputStream(String("missing.txt"), nullptr, a.err), nullptr);
    EXPECT_EQ(a.err, nullptr);
    // A 300-character name must get the same null answer as a short one that is absent.
    std::string longName(300, 'a');
    EXPECT_EQ(a.zip.getEntry(String(longName.c_str()), a.err), nullptr);
}

TEST(ZipFile, FolderEntry) {
    Archive a("plain.zip");
    // The trailing slash is what makes an entry a folder: "MAPS/" is one, while the bare "maps"
    // below is not.
    ZipEntry* e = a.zip.getEntry(String("MAPS/"), a.err);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isDirectory());
    ZipEntry plain(String("maps"));
    EXPECT_FALSE(plain.isDirectory());
}

// An entry and its expected zip compression method: 0 is stored, 8 is deflated.
struct EntryCase {
    const char* name;
    int method;
};

class ZipFileReads : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ZipFileReads, WholeEntryMatchesTheFile) {
    Archive a("plain.zip");
    InputStream* in = a.zip.getInputStream(String(GetParam().name), nullptr, a.err);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(a.err, nullptr);
    EXPECT_EQ(drain(in), hostText(GetParam().name));
    delete in;
    ZipEntry* e = a.zip.getEntry(String(GetParam().name), a.err);
    EXPECT_EQ(e->method, GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(Methods, ZipFileReads,
                         ::testing::Values(EntryCase{"stored.txt", 0}, EntryCase{"deflated.txt", 8}),
                         [](const auto& info) { return std::string(info.param.method ? "Deflated" : "Stored"); });

TEST(ZipFile, EmptyEntryIsAtItsEndAtOnce) {
    Archive a("plain.zip");
    InputStream* in = a.zip.getInputStream(String("empty.txt"), nullptr, a.err);
    ASSERT_NE(in, nullptr);
    Exception* err = nullptr;
    // The single-byte read returns -1 at the end; 0 would be a legitimate byte value.
    EXPECT_EQ(in->read(err), -1);
    delete in;
}

TEST(ZipFile, EntryObjectFormReadsTheSame) {
    Archive a("plain.zip");
    ZipEntry* e = a.zip.getEntry(String("STORED.TXT"), a.err);
    ASSERT_NE(e, nullptr);
    // The entry was fetched as "STORED.TXT" and keeps the name as asked for, so this form must
    // also cope with a spelling that differs from the archive's.
    InputStream* in = a.zip.getInputStream(e, nullptr, a.err);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(drain(in), hostText("stored.txt"));
    delete in;
}

struct Refusal {
    const char* label;
    const char* archive;
    const char* entry;
    const char* password;  // null: none
    const char* message;
};

// Each case must open its archive without error and then be refused by getInputStream, so the
// fault is found in the entry and not in the archive as a whole.
class ZipFileRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ZipFileRefuses, WithTheMessage) {
    const Refusal& r = GetParam();
    Archive a(r.archive);
    ASSERT_EQ(a.err, nullptr);
    String pw(r.password);
    InputStream* in = a.zip.getInputStream(String(r.entry), r.password ? &pw : nullptr, a.err);
    // No stream comes back even for a CRC error, so the data is checked before the caller can read
    // a byte of it.
    EXPECT_EQ(in, nullptr);
    ASSERT_NE(a.err, nullptr);
    EXPECT_TRUE(a.err->instanceof(OID_IOEXCEPTION));
    EXPECT_TRUE(messageIs(a.err, r.message)) << messageOf(a.err);
    // Null when the test passes, and deleting null does nothing; it frees the stream if the
    // refusal did not happen.
    delete in;
}

// A wrong password and a changed byte give the same "CRC error", so the message can't tell them
// apart. Likewise both size limits answer "entry too large".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipFileRefuses,
    ::testing::Values(
        Refusal{"EncryptedWithoutPassword", "secret.zip", "stored.txt", nullptr, "ZipFile::getInputStream: password needed"},
        Refusal{"PlainWithPassword", "plain.zip", "stored.txt", "test-only-pw", "ZipFile::getInputStream: password NOT needed"},
        Refusal{"StoredWrongPassword", "secret.zip", "stored.txt", "wrong", "ZipFile::getInputStream: CRC error"},
        Refusal{"DeflatedWrongPassword", "secret.zip", "deflated.txt", "wrong", "ZipFile::getInputStream: CRC error"},
        Refusal{"ChangedByteInStoredEntry", "changed-byte.zip", "stored.txt", nullptr, "ZipFile::getInputStream: CRC error"},
        Refusal{"SizeBeyondWhatTheDataCanHold", "huge-size.zip", "deflated.txt", nullptr, "ZipFile::getInputStream: entry too large"},
        Refusal{"SizeBeyondTheBound", "huge-size.zip", "icons/map.png", nullptr, "ZipFile::getInputStream: entry too large"},
        Refusal{"UnsupportedMethod", "other-method.zip", "stored.txt", nullptr, "ZipFile::getInputStream: open error"}),
    [](const auto& info) { return std::string(info.param.label); });

class ZipFileEncrypted : public ::testing::TestWithParam<const char*> {};

TEST_P(ZipFileEncrypted, ReadsWithTheRightPassword) {
    Archive a("secret.zip");
    String pw("test-only-pw");
    InputStream* in = a.zip.getInputStream(String(GetParam()), &pw, a.err);
    ASSERT_NE(in, nullptr) << messageOf(a.err);
    EXPECT_EQ(drain(in), hostText(GetParam()));
    delete in;
    EXPECT_EQ(a.zip.getEntry(String(GetParam()), a.err)->flag & 1, 1);
}

// The test names come from the position, so "stored.txt" has to stay first in the list.
INSTANTIATE_TEST_SUITE_P(Methods, ZipFileEncrypted, ::testing::Values("stored.txt", "deflated.txt"),
                         [](const auto& info) { return std::string(info.index ? "Deflated" : "Stored"); });

TEST(ZipFile, MissingArchiveCannotBeOpened) {
    Exception* err = nullptr;
    ZipFile zip(fixturePath("no-such.zip"), ZipFile::OPEN_READ, err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(messageIs(err, "ZipFile::ZipFile: file could not be opened."));
    delete err;
    // Cleared after the delete so that the next call starts without an error. The ZipFile object
    // stays usable after a failed open, but its calls answer "File not open".
    err = nullptr;
    EXPECT_EQ(zip.getEntry(String("stored.txt"), err), nullptr);
    EXPECT_TRUE(messageIs(err, "File not open"));
    delete err;
}

TEST(ZipFile, NotAZipCannotBeOpened) {
    Exception* err = nullptr;
    // An existing file that is no archive gets the same message as a missing one.
    ZipFile zip(fixturePath("damage.py"), ZipFile::OPEN_READ, err);
    EXPECT_TRUE(messageIs(err, "ZipFile::ZipFile: file could not be opened."));
    delete err;
}

TEST(ZipFile, ClosedArchiveReportsFileNotOpen) {
    Archive a("plain.zip");
    a.zip.close(a.err);
    ASSERT_EQ(a.err, nullptr);
    EXPECT_EQ(a.zip.getInputStream(String("stored.txt"), nullptr, a.err), nullptr);
    EXPECT_TRUE(messageIs(a.err, "File not open"));
    delete a.err;
    // Needed because the destructor of Archive deletes err: a stale pointer here would be freed
    // twice.
    a.err = nullptr;
    // Closing a second time is reported as an error and is not silently accepted.
    a.zip.close(a.err);
    EXPECT_TRUE(messageIs(a.err, "File not open"));
}

TEST(ZipEntry, CopyOwnsItsOwnExtraField) {
    Archive a("plain.zip");
    ZipEntry* e = a.zip.getEntry(String("stored.txt"), a.err);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->extra, nullptr);  // the zip tool stores time and owner fields
    ZipEntry copy(*e);
    // The copy must have an array of its own; with a shared pointer, changing or freeing one
    // entry's field would affect the other.
    EXPECT_NE(copy.extra, e->extra);
    EXPECT_EQ(copy.extraLength, e->extraLength);
    EXPECT_EQ(copy.size, e->size);
    EXPECT_EQ(copy.crc, e->crc);
    EXPECT_EQ(copy.flag, 0);
    EXPECT_EQ(copy.hashCode(), String("stored.txt").hashCode());
}

TEST(ZipFileDeathTest, OnlyReadModeOpens) {
    // The block runs in a child process, which must die and print the given condition to its error
    // output. The test process itself carries on.
    EXPECT_DEATH(
        {
            Exception* err = nullptr;
            File f(fixturePath("plain.zip"));
            ZipFile zip(&f, 2, err);
        },
        "mode == OPEN_READ");
}
