/*
 * Tests how the capture tool finds its ffmpeg encoder. The first test runs capture::findOnPath
 * over a table of PATH strings, with a callback that records each candidate path and answers from
 * a set of names instead of from the disk. The second test makes real folders under the temporary
 * directory, points PATH at one of them, and checks that findFfmpeg looks first at the --ffmpeg
 * option, then beside the tool, then on PATH. It then checks the wording of missingFfmpegMessage,
 * restores PATH and removes the folders.
 */
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The PATH walk on both systems' separators, with a made-up set of files in place of the disk.
TEST(FindOnPath, FirstFolderHoldingTheFileWinsEmptyEntriesMeanTheCurrentFolder) {
    // One row of the table: `list` separates the PATH entries, `folder` joins an entry to the file
    // name, and `files` are the only candidates the callback reports as present.
    struct Case {
        const char* path;
        char list, folder;
        std::set<std::string> files;
        std::string expected;
        std::vector<std::string> asked;  // the candidates tried, in order
    };
    // Worked row: for "/a::/b", "/a/ffmpeg" misses, the empty middle entry gives "./ffmpeg", which
    // is present, so "/b" is never asked. A null PATH is tried like an empty one, with only the
    // current folder.
    const std::vector<Case> cases = {
        {"/usr/bin:/bin", ':', '/', {"/bin/ffmpeg"}, "/bin/ffmpeg", {"/usr/bin/ffmpeg", "/bin/ffmpeg"}},
        {"/a:/b", ':', '/', {"/a/ffmpeg", "/b/ffmpeg"}, "/a/ffmpeg", {"/a/ffmpeg"}},
        {"/a::/b", ':', '/', {"./ffmpeg"}, "./ffmpeg", {"/a/ffmpeg", "./ffmpeg"}},
        {"/a:", ':', '/', {}, "", {"/a/ffmpeg", "./ffmpeg"}},
        {"", ':', '/', {"./ffmpeg"}, "./ffmpeg", {"./ffmpeg"}},
        {nullptr, ':', '/', {}, "", {"./ffmpeg"}},
        {"C:\\tools;D:\\bin", ';', '\\', {"D:\\bin\\ffmpeg"}, "D:\\bin\\ffmpeg",
         {"C:\\tools\\ffmpeg", "D:\\bin\\ffmpeg"}},
        // A ':' inside a Windows folder is no separator there.
        {"C:\\x:y;", ';', '\\', {}, "", {"C:\\x:y\\ffmpeg", ".\\ffmpeg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // The callback logs every candidate, so `asked` checks both the order of the walk and that
        // it stops at the first hit.
        const std::string found = capture::findOnPath(c.path, c.list, c.folder, "ffmpeg", [&](const std::string& p) {
            asked.push_back(p);
            return c.files.count(p) > 0;
        });
        // A null PATH cannot be streamed, so the failure label shows "(null)" instead.
        const std::string label = c.path ? c.path : "(null)";
        EXPECT_EQ(found, c.expected) << label;
        EXPECT_EQ(asked, c.asked) << label;
    }
}

#ifdef _WIN32
// Windows looks for the ".exe" name and sets PATH with _putenv_s; elsewhere setenv replaces any
// existing value (its last argument is 1).
constexpr const char* kFfmpegFile = "ffmpeg.exe";
void setPath(const std::string& value) { _putenv_s("PATH", value.c_str()); }
#else
constexpr const char* kFfmpegFile = "ffmpeg";
void setPath(const std::string& value) { setenv("PATH", value.c_str(), 1); }
#endif

// The encoder named with --ffmpeg, else the one beside the tool, else the one on PATH; a message
// naming all three places when there is none.
TEST(FindFfmpeg, TheOptionThenBesideTheToolThenPath) {
    namespace fs = std::filesystem;
    // A fixed folder name, cleared first so files left by an earlier run cannot change what is
    // found.
    const fs::path root = fs::temp_directory_path() / "vx-find-ffmpeg";
    fs::remove_all(root);
    for (const char* folder : {"tool", "onpath", "named", "empty"}) fs::create_directories(root / folder);
    for (const fs::path& file : {root / "tool" / kFfmpegFile, root / "onpath" / kFfmpegFile, root / "named" / kFfmpegFile}) {
        // Each candidate gets a one-line shell script with owner read, write and execute rights;
        // "empty" gets no file.
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, fs::perms::owner_all);
    }
    // An unset PATH is put back as an empty string, not unset.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setPath((root / "onpath").string());
    const std::string sep(1, fs::path::preferred_separator);
    // The tool and empty folders are passed with a trailing separator.
    const std::string tool = (root / "tool").string() + sep, empty = (root / "empty").string() + sep;
    const std::string named = (root / "named" / kFfmpegFile).string();

    EXPECT_EQ(fs::path(capture::findFfmpeg("", tool)), root / "tool" / kFfmpegFile);
    EXPECT_EQ(fs::path(capture::findFfmpeg("", empty)), root / "onpath" / kFfmpegFile);
    EXPECT_EQ(fs::path(capture::findFfmpeg(named, tool)), fs::path(named));
    // A --ffmpeg file that does not exist gives "" even though the tool's folder holds one.
    EXPECT_EQ(capture::findFfmpeg((root / "empty" / kFfmpegFile).string(), tool), "")
        << "a named program that is missing is not replaced by another";
    // With PATH on the empty folder and nothing beside the tool, no place holds the program.
    setPath((root / "empty").string());
    EXPECT_EQ(capture::findFfmpeg("", empty), "");
    setPath(savedPath);

    const std::string message = capture::missingFfmpegMessage("", empty);
    for (const std::string& part : {"beside the capture tool (in " + empty + ")", std::string("nor on PATH"),
                                    std::string("--ffmpeg FILE"), capture::ffmpegInstallHint()})
        EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
    // When a named program is missing, the message names only the option and that file, not the
    // three places.
    EXPECT_EQ(capture::missingFfmpegMessage("C:\\no\\ffmpeg.exe", tool), "option --ffmpeg: no program C:\\no\\ffmpeg.exe");
    fs::remove_all(root);
}

}  // namespace
