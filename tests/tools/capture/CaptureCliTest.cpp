// The capture tool refuses bad command lines and missing tools before it draws anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RunCommand.h"

namespace {

using capturetest::shellQuoted;
using capturetest::runCommand;

// Each case runs a shell command and checks the exit status and a piece of the output: status 2
// for a refused command line, 1 for a failure found when the tool tries to write, find ffmpeg or
// enter the run directory.
TEST(CaptureCli, BadArgumentsAndMissingToolsEndWithAMessageAndAFailureStatus) {
    const std::string tool = shellQuoted(CAPTURE_TOOL);
    // Quoted so that a temporary directory whose path holds spaces still reaches the tool as one
    // argument.
    const std::string out = shellQuoted(testing::TempDir() + "capture-cli.mp4");
    const struct {
        std::string command;
        int status;
        const char* message;
    } cases[] = {
        {tool + " --fps -5", 2, "vorthalimex-capture: option --fps: -5 is out of range"},
        {tool + " --bogus", 2, "vorthalimex-capture: unknown option '--bogus'"},
        {tool + " -o /nonexistent-dir/show.mp4", 1,
         "vorthalimex-capture: cannot write /nonexistent-dir/show.mp4: No such file or directory"},
        {tool + " --still 5000=/nonexistent-dir/a.png", 1, "cannot write /nonexistent-dir/a.png"},
        {"PATH=/nonexistent " + tool + " -o " + out, 1,
         "ffmpeg was found neither beside the capture tool"},
        {"PATH=/nonexistent " + tool + " -o " + out, 1,
         "install the Debian package ffmpeg (sudo apt-get install ffmpeg)"},
        {tool + " -o " + out + " --ffmpeg /nonexistent/ffmpeg", 1,
         "vorthalimex-capture: option --ffmpeg: no program /nonexistent/ffmpeg"},
        {tool + " -o " + out + " --run-dir /nonexistent-dir", 1,
         "cannot enter the run directory /nonexistent-dir"},
    };
    // find only needs the message somewhere in the output, so the tool may add text around it; the
    // two PATH cases check two parts of one message.
    for (const auto& c : cases) {
        const capturetest::CommandResult r = runCommand(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.command << "\n" << r.output;
    }
}

// Names that do not say MP4 or PNG, and still times outside the show, are refused at once with
// status 2, before anything is drawn or written.
TEST(CaptureCli, WrongNamesAndStillTimesAreRefusedBeforeAnythingIsWritten) {
    // mkdtemp replaces the XXXXXX in place and creates the directory, so relative output names
    // land in a directory known to start empty.
    char pattern[] = "/tmp/capture-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // The tool starts in the empty directory but reads its content from --run-dir, so anything it
    // wrote would show up in the directory.
    const std::string tool = "cd " + shellQuoted(dir) + " && " + shellQuoted(CAPTURE_TOOL) + " --run-dir " +
                             shellQuoted(VX_RUN_DIR);
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"-o x.gif", "vorthalimex-capture: option --output: 'x.gif' does not end in .mp4"},
        {"-o x.avi", "vorthalimex-capture: option --output: 'x.avi' does not end in .mp4"},
        {"-f avi -o x.avi", "vorthalimex-capture: option -f: 'avi' is not a format the capture writes (mp4)"},
        {"--still 30000=t.jpg", "vorthalimex-capture: option --still: 't.jpg' does not end in .png"},
        {"--still 999999", "vorthalimex-capture: option --still: 999999 ms is outside the show (0 to 251586 ms)"},
        {"--still -5", "vorthalimex-capture: option --still: -5 ms is outside the show (0 to 251586 ms)"},
    };
    for (const auto& c : cases) {
        const capturetest::CommandResult r = runCommand(tool + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        // No line mentioning a frame means that the refusal came before any drawing.
        EXPECT_EQ(r.output.find("frame"), std::string::npos) << "nothing drawn: " << r.output;
    }
    // still-999999.png and still--5.png are the names stills without a file name would get, in the
    // form still-<ms>.png.
    for (const char* name : {"x.gif", "x.avi", "t.jpg", "still-999999.png", "still--5.png"})
        EXPECT_NE(access((dir + "/" + name).c_str(), F_OK), 0) << name << " was written";
    // rmdir removes only an empty directory, so the directory is left behind if the tool wrote
    // something.
    rmdir(dir.c_str());
}

// A stretch of music time holding no frame of the rate's grid (frames at 400 + n * 500 ms at 2 fps)
// is refused with the options, before the video is made.
TEST(CaptureCli, AStretchWithoutAFrameIsRefusedBeforeTheVideoIsMade) {
    char pattern[] = "/tmp/capture-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // At 2 fps the grid has frames at 82,900 and 83,400 ms; 83,400 is the end of the range and
    // counts as outside it, so no frame falls between 83,000 and 83,400.
    const capturetest::CommandResult r =
        runCommand("cd " + shellQuoted(dir) + " && " + shellQuoted(CAPTURE_TOOL) + " --run-dir " +
                   shellQuoted(VX_RUN_DIR) + " -o v.mp4 --fps 2 --from 83000 --to 83400");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("vorthalimex-capture: no frame at 2 fps falls between 83000 and 83400 ms"),
              std::string::npos)
        << r.output;
    // The refusal comes with the options, so no v.mp4 may appear.
    EXPECT_NE(access((dir + "/v.mp4").c_str(), F_OK), 0) << "v.mp4 was written";
    rmdir(dir.c_str());
}

TEST(CaptureCli, HelpNamesEveryOption) {
    // --help ends with status 0, and its text must name each of the options listed below.
    const capturetest::CommandResult r = runCommand(shellQuoted(CAPTURE_TOOL) + " --help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--output", "--format", "--fps", "--size", "--from", "--to", "--still", "--run-dir",
                               "--overwrite", "--faithful", "--ffmpeg"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

}  // namespace
