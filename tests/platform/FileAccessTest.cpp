// Files by UTF-8 name, byte for byte, with offsets past the 32-bit range.
#include "platform/FileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::fileLength;
using platform::fileSeek;
using platform::fileTell;
using platform::openFile;
using platform::readWholeFile;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
// Wraps openFile's result so that fclose runs when the handle leaves scope. A null result gives an
// empty File, which is never passed to fclose, and which the callers' ASSERT_TRUE(file) then
// catches.
File open(const std::string& path, const char* mode) { return File(openFile(path, mode), &std::fclose); }

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder named after the test, so that no two tests share files.
        // The remove_all clears whatever a run that stopped before TearDown left behind.
        dir = fs::temp_directory_path() / (std::string("vx-files-") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Joins the UTF-8 name through u8path and hands the result back as UTF-8 again, the form the
    // platform calls take.
    std::string path(const std::string& utf8Name) const { return (dir / fs::u8path(utf8Name)).u8string(); }

    fs::path dir;
};

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The ASSERT_ macros in here return only from this helper. The calling test goes on after a failed
// write, and its own later checks fail instead.
void write(const std::string& path, const std::vector<unsigned char>& bytes) {
    File file = open(path, "wb");
    ASSERT_TRUE(file) << path;
    // An empty vector's data() may be null, which fwrite must not be given even for 0 bytes.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    }
}

TEST_F(FileAccessTest, NamesAreUtf8AndBytesPassUnchanged) {
    // Line ends, a ^Z (text-mode end of file on Windows) and a NUL must all survive.
    const std::vector<unsigned char> bytes = bytesOf(std::string("a\r\nb\n\x1a" "c\0d", 9));
    const struct {
        const char* name;
    } cases[] = {{"plain.bin"}, {"caf\xc3\xa9.bin"}, {"\xe6\x98\x9f\xe7\x90\x83 sphere.bin"}, {"\xf0\x9f\x8e\xb5.bin"}};
    for (const auto& c : cases) {
        write(path(c.name), bytes);
        std::vector<unsigned char> back;
        // The limit of 1024 is far above the 9 bytes, so only the round trip is under test here.
        EXPECT_TRUE(readWholeFile(path(c.name), 1024, back)) << c.name;
        EXPECT_EQ(back, bytes) << c.name;
        // The name reached the file system as the characters it spells, not as its bytes in
        // another code page.
        EXPECT_TRUE(fs::exists(dir / fs::u8path(c.name))) << c.name;
    }
}

TEST_F(FileAccessTest, OffsetsPastFourGibibytes) {
    const std::string name = path("sparse.bin");
    // 5 GiB + 3 = 5368709123, which neither a signed nor an unsigned 32-bit offset can hold.
    const std::int64_t far = (std::int64_t{5} << 30) + 3;  // beyond both 2^31 and 2^32
    {
        File file = open(name, "wb");
        ASSERT_TRUE(file);
        // Seeking past the end of a freshly created file and then writing one byte makes the file
        // far + 1 bytes long without the test writing the bytes between.
        ASSERT_TRUE(fileSeek(file.get(), far, SEEK_SET));
        EXPECT_EQ(fileTell(file.get()), far);
        ASSERT_EQ(std::fputc('x', file.get()), 'x');
    }
    // The writing handle was closed at the end of the block above, which flushes the byte before
    // the file is opened again.
    File file = open(name, "rb");
    ASSERT_TRUE(file);
    ASSERT_TRUE(fileSeek(file.get(), 7, SEEK_SET));
    EXPECT_EQ(fileLength(file.get()), far + 1);
    EXPECT_EQ(fileTell(file.get()), 7) << "the length is told without moving the stream";
    // An offset of -1 from the end lands on the one byte written, at offset far.
    ASSERT_TRUE(fileSeek(file.get(), -1, SEEK_END));
    EXPECT_EQ(fileTell(file.get()), far);
    EXPECT_EQ(std::fgetc(file.get()), 'x');

    // The vector starts non-empty so that the test can see a refused read leave it empty. The
    // limit is 1 MiB, far below far + 1.
    std::vector<unsigned char> bytes{1};
    EXPECT_FALSE(readWholeFile(name, std::size_t{1} << 20, bytes)) << "refused by its length, before reading";
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileAccessTest, ReadWholeFileLimitsAndFailures) {
    write(path("four.bin"), bytesOf("four"));
    write(path("empty.bin"), {});
    const struct {
        const char* name;
        std::size_t maxBytes;
        bool ok;
        std::size_t size;
    } cases[] = {
        {"four.bin", 4, true, 4},     // exactly at the limit
        {"four.bin", 3, false, 0},    // one byte over
        {"empty.bin", 0, true, 0},
        {"missing.bin", 100, false, 0},
    };
    for (const auto& c : cases) {
        // Pre-filled with two bytes: every case, passing or failing, must leave exactly c.size
        // bytes, so stale contents are never kept.
        std::vector<unsigned char> bytes{9, 9};
        EXPECT_EQ(readWholeFile(path(c.name), c.maxBytes, bytes), c.ok) << c.name << " max " << c.maxBytes;
        EXPECT_EQ(bytes.size(), c.size) << c.name << " max " << c.maxBytes;
    }
}

TEST_F(FileAccessTest, FolderCallsTakeUtf8Names) {
    // Cyrillic and Japanese names, which no single ANSI code page holds both of.
    const std::string folder = path("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80");
    std::string error;
    // Creates two nested levels in one call. The repeated call below checks that an existing
    // folder still counts as success.
    ASSERT_TRUE(platform::makeFolders(folder, error)) << error;
    EXPECT_TRUE(fs::is_directory(fs::u8path(folder)));
    EXPECT_TRUE(platform::makeFolders(folder, error)) << "an existing folder is no failure: " << error;
    // Converting UTF-8 to a native path and back must give the very same string.
    EXPECT_EQ(platform::utf8Name(platform::utf8Path(folder)), folder);

    const std::string file = folder + "/\xc3\xa9t\xc3\xa9.bin";
    write(file, bytesOf("x"));
    EXPECT_EQ(platform::pathKind(folder), platform::PathKind::Folder);
    EXPECT_EQ(platform::pathKind(file), platform::PathKind::File);
    EXPECT_EQ(platform::pathKind(folder + "/missing"), platform::PathKind::Missing);
    EXPECT_FALSE(platform::makeFolders(file, error)) << "a file stands there";
    EXPECT_FALSE(platform::makeFolders(file + "/below", error)) << "a file stands above";

    // enterFolder changes the process-wide current directory. It is restored at once, so later
    // relative paths and TearDown's remove_all are not affected.
    const fs::path before = fs::current_path();
    ASSERT_TRUE(platform::enterFolder(folder, error)) << error;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::u8path(folder)));
    fs::current_path(before);
    EXPECT_FALSE(platform::enterFolder(folder + "/missing", error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(platform::removeFile(file, error)) << error;
    EXPECT_EQ(platform::pathKind(file), platform::PathKind::Missing);
    // Removing a name that is already gone counts as success, not as an error.
    EXPECT_TRUE(platform::removeFile(file, error)) << "a name already gone: " << error;
}

}  // namespace
