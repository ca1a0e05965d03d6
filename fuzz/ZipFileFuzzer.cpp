// fuzz-libs: mzip mbase platform
// Fuzz target: a zip archive from arbitrary bytes. The archive is opened through ZipFile (its central directory),
// and every entry the directory lists is looked up and read whole without a password and with one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unzip.h>

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/InputStream.h"
#include "mbase/String.h"
#include "mzip/ZipFile.h"

namespace {

const int MAX_ENTRIES = 32;

void readWhole(InputStream* in) {
    if (!in)
        return;
    unsigned char buf[4096];
    Exception* err = nullptr;
    while (in->read(buf, 0, sizeof buf, err) > 0 && !err) {
    }
    delete err;
    delete in;
}

void tryEntry(ZipFile& zip, const String& name) {
    static const String password("fuzz-only-pw");
    Exception* err = nullptr;
    ZipEntry* e = zip.getEntry(name, err);
    if (e)
        e->isDirectory();
    delete err;
    err = nullptr;
    readWhole(zip.getInputStream(name, nullptr, err));
    delete err;
    err = nullptr;
    readWhole(zip.getInputStream(name, &password, err));
    delete err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::atexit([] { std::remove(("/tmp/ostrel-zipfuzz-" + std::to_string(static_cast<long>(::getpid())) + ".zip").c_str()); });
        return "/tmp/ostrel-zipfuzz-" + std::to_string(static_cast<long>(::getpid())) + ".zip";
    }();
    if (size > 1 << 20)
        return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    File file(String(path.c_str()));
    Exception* err = nullptr;
    ZipFile zip(&file, ZipFile::OPEN_READ, err);
    if (err) {
        delete err;
        return 0;
    }
    // The names come from the directory itself, listed by minizip beside the archive under test.
    unzFile list = unzOpen64(path.c_str());
    int entries = 0;
    for (int r = list ? unzGoToFirstFile(list) : UNZ_END_OF_LIST_OF_FILE; r == UNZ_OK && entries < MAX_ENTRIES;
         r = unzGoToNextFile(list), ++entries) {
        char name[257];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(list, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip leaves a name that fills the buffer unterminated.
        name[info.size_filename < sizeof name - 1 ? info.size_filename : sizeof name - 1] = 0;
        String text;
        for (const char* p = name; *p; ++p)
            text.append(static_cast<MCHAR>(static_cast<unsigned char>(*p)));
        tryEntry(zip, text);
    }
    if (list)
        unzClose(list);
    tryEntry(zip, String("Icons\\Map.PNG"));
    zip.close(err);
    delete err;
    return 0;
}
