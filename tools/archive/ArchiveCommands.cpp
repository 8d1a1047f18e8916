/*
 * Implements the vxar archive command: runArchiveTool picks create, list, test or extract by the
 * first argument, and each command parses its options into a CommandLine through parseOptions.
 * create checks the target and the inputs, takes a pass phrase, and feeds each file's bytes to a
 * datafiles::ArchiveWriter, then writes the archive. list, test and extract call
 * datafiles::walkArchive with a callback for each member. walkProblem turns the walk's end into
 * text, and failureReason does the same for a member's outcome. The exit status is kSuccess,
 * kFailed, or kUsage from usage(). Normal lines go to `out` and errors to `err`, with `out`
 * flushed before an error follows it.
 */
#include "ArchiveCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "CommandLine.h"
#include "MemberPath.h"
#include "OutputFolder.h"
#include "Terminal.h"
#include "datafiles/ArchiveReader.h"
#include "datafiles/ArchiveWriter.h"
#include "platform/FileAccess.h"

namespace archivetool {

namespace fs = std::filesystem;

namespace {

// Read by takePassPhrase only when neither -p nor -P is given. An empty value counts as unset.
const char* const kPassPhraseVariable = "VXAR_PASSWORD";

// Printed to `err` with kUsage when there are no arguments, and to `out` with kSuccess for -h,
// --help or help.
const char* const kOverview =
    "usage: vxar COMMAND [OPTIONS] ARCHIVE [...]\n"
    "Makes, lists, tests and extracts data archives (RAR 2.0 format, as the demo reads them).\n"
    "\n"
    "commands:\n"
    "  create, c    pack files and folders into a new archive\n"
    "  list, l      show the members with their sizes, ratio, method, flags and CRC-32\n"
    "  test, t      check every member against its CRC-32\n"
    "  extract, x   write members out into a folder\n"
    "\n"
    "'vxar COMMAND --help' describes a command. Options may be combined (-qs), given values\n"
    "attached (-l5, --level=5) and abbreviated (--pass); '--' ends them.\n"
    "Pass phrase: -p TEXT, or -P to type it at a prompt without echo, or the environment\n"
    "variable VXAR_PASSWORD; test and extract also prompt on a terminal when an enciphered\n"
    "member needs one. Exit status: 0 success, 1 a member or the archive failed, 2 usage error.\n";

const char* const kCreateHelp =
    "usage: vxar create [OPTIONS] ARCHIVE INPUT...   (or: vxar c ...)\n"
    "Packs INPUTs into a new ARCHIVE. A file is stored under its own name; a folder adds every\n"
    "file below it under its path relative to that folder, so its contents land at the top of\n"
    "the archive. An existing archive at ARCHIVE is replaced; any other existing file is\n"
    "refused unless --overwrite is given, and ARCHIVE may never be one of the INPUTs.\n"
    "\n"
    "options:\n"
    "  -l, --level N        0 store, 1 fastest ... 5 best (default 3)\n"
    "  -s, --solid          one continuous compressed stream for all members\n"
    "  -p, --password TEXT  encipher every member under this pass phrase (visible to other\n"
    "                       users in the process list: prefer -P or VXAR_PASSWORD)\n"
    "  -P, --ask-password   type the pass phrase at a prompt (twice, without echo)\n"
    "  -a, --audio MODE     audio mode for sampled sound: auto (default), on, off\n"
    "  -f, --overwrite      replace ARCHIVE even when it is not an archive\n"
    "  -q, --quiet          no progress lines\n"
    "  -h, --help           this text\n"
    "\n"
    "environment:\n"
    "  VXAR_PASSWORD        pass phrase when neither -p nor -P is given: members are enciphered\n";

// The options and environment of the commands that read enciphered members.
#define READING_PASS_PHRASE_OPTIONS                                          \
  "  -p, --password TEXT  pass phrase of enciphered members\n"               \
  "  -P, --ask-password   type the pass phrase at a prompt (without echo)\n"
// Both macros are joined into kTestHelp and kExtractHelp by string-literal concatenation, so the
// two commands share this text.
#define READING_TAIL                                                                      \
  "  -q, --quiet          only failures\n"                                                \
  "  -h, --help           this text\n"                                                    \
  "\n"                                                                                    \
  "environment:\n"                                                                        \
  "  VXAR_PASSWORD        pass phrase when neither -p nor -P is given. Without any, a\n"  \
  "                       terminal is asked when an enciphered member is met.\n"

const char* const kListHelp =
    "usage: vxar list ARCHIVE   (or: vxar l ARCHIVE)\n"
    "Lists the members: unpacked and packed size, ratio, method, flags (S continues a solid\n"
    "stream, E enciphered), CRC-32 and name ('/' between folders; control characters shown as\n"
    "\\xNN).\n";

const char* const kTestHelp =
    "usage: vxar test [OPTIONS] ARCHIVE   (or: vxar t ...)\n"
    "Decodes every member once, in archive order, and checks it against its CRC-32; names each\n"
    "failed member and why.\n"
    "\n"
    "options:\n"
    READING_PASS_PHRASE_OPTIONS
    READING_TAIL;

const char* const kExtractHelp =
    "usage: vxar extract [OPTIONS] ARCHIVE [MEMBER...]   (or: vxar x ...)\n"
    "Writes all members, or the named ones, below the output folder, creating folders as\n"
    "needed, each file with the time recorded in the archive. Names that would lead outside\n"
    "the output folder (absolute paths, '..'), empty names, names with a zero byte and names\n"
    "over 259 bytes are refused, and nothing is written through a symbolic link. Existing\n"
    "files are left alone unless --overwrite is given. MEMBERs are matched as the demo matches\n"
    "names: case-blind, '/' and '\\' alike; every member that matches is written.\n"
    "\n"
    "options:\n"
    "  -o, --output DIR     output folder (default: the current folder)\n"
    READING_PASS_PHRASE_OPTIONS
    "  -f, --overwrite      replace existing files\n"
    "  -k, --skip-existing  keep existing files and go on with the next member\n"
    READING_TAIL;

// Example: usage(err, "create", "needs an archive") prints "vxar create: needs an archive (try
// 'vxar create --help')"; with an empty command both spaces drop out. It always returns kUsage, so
// callers return its result directly.
int usage(std::ostream& err, const std::string& command, const std::string& problem) {
  err << "vxar" << (command.empty() ? "" : " " + command) << ": " << problem << " (try 'vxar "
      << (command.empty() ? "" : command + " ") << "--help')\n";
  return kUsage;
}

// Options shared by several commands.
const OptionSpec kPassword{'p', "password", true};
const OptionSpec kAskPassword{'P', "ask-password", false};
const OptionSpec kOverwrite{'f', "overwrite", false};
const OptionSpec kQuiet{'q', "quiet", false};

// Parses a command's options into `line`. Returns the status to end with at once (a usage error,
// or success after printing `help`), or nothing to go on.
std::optional<int> parseOptions(const std::string& command, const std::vector<std::string>& args,
                                const std::vector<OptionSpec>& specs, const char* help, CommandLine& line,
                                std::ostream& out, std::ostream& err) {
  // The parse is checked before help, so a bad option next to --help is still a usage error.
  if (auto problem = parseCommandLine(args, specs, line)) return usage(err, command, *problem);
  if (line.has("help")) {
    out << help;
    return kSuccess;
  }
  return std::nullopt;
}

std::string quoted(const std::string& path) { return "'" + escaped(path) + "'"; }

// One decimal place. A zero whole gives "100.0%", so an empty member lists at 100.0%. Example:
// part 25, whole 200 gives "12.5%".
std::string percent(uint64_t part, uint64_t whole) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << (whole ? 100.0 * double(part) / double(whole) : 100.0)
    << '%';
  return s.str();
}

// Eight lowercase hex digits with leading zeros, e.g. 0x1A becomes "0000001a"; the ninth byte
// holds the terminator.
std::string hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// "stored", "fastest", "fast", "normal", "good", "best" for methods 0x30 to 0x35.
std::string methodName(uint8_t method) {
  // Any other method byte is shown in hex, e.g. 0x36 becomes "0x36".
  static const char* names[] = {"stored", "fastest", "fast", "normal", "good", "best"};
  if (method >= 0x30 && method <= 0x35) return names[method - 0x30];
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", method);
  return text;
}

// ---- Pass phrase ----

// Where the pass phrase comes from: -p, -P (asked now), VXAR_PASSWORD, or (test and extract)
// asked on the terminal when an enciphered member needs it.
struct PassPhrase {
  std::string text;
  // When false, `text` is empty, and test or extract may still prompt through passPhrasePrompt.
  bool given = false;  // by -p, -P or the environment
};

// Returns a usage or failure status when the pass phrase cannot be had, 0 otherwise.
int takePassPhrase(const std::string& command, const CommandLine& line, bool confirm,
                   PassPhrase& pass, std::ostream& err) {
  // Precedence is -p, then -P, then VXAR_PASSWORD; the first one present wins and the rest are not
  // looked at.
  if (line.has("password")) {
    pass = {line.valueOf("password"), true};
  } else if (line.has("ask-password")) {
    std::string error;
    const std::optional<std::string> typed = readPassPhrase("Pass phrase: ", error);
    if (!typed) return usage(err, command, "cannot ask for the pass phrase: " + error);
    // Only create asks twice. Two different entries are a failure (kFailed), not a usage error.
    if (confirm) {
      const std::optional<std::string> again = readPassPhrase("Pass phrase again: ", error);
      if (!again) return usage(err, command, "cannot ask for the pass phrase: " + error);
      if (*again != *typed) {
        err << "vxar " << command << ": the two pass phrases differ\n";
        return kFailed;
      }
    }
    pass = {*typed, true};
  } else if (const char* fromEnvironment = std::getenv(kPassPhraseVariable); fromEnvironment && *fromEnvironment) {
    pass = {fromEnvironment, true};
  }
  // An empty phrase from -p or from the prompt is refused. An empty variable never sets `given`.
  if (pass.given && pass.text.empty()) return usage(err, command, "the pass phrase is empty");
  return kSuccess;
}

// The prompt test and extract fall back on: asked once, on a terminal only.
std::function<std::string()> passPhrasePrompt(const PassPhrase& pass) {
  // An empty function means no prompt: the phrase was already given, or standard input is not a
  // terminal.
  if (pass.given || !::isatty(STDIN_FILENO)) return {};
  return [] {
    std::string error;
    // A failed read gives an empty phrase instead of an error.
    return readPassPhrase("Pass phrase for the enciphered members: ", error).value_or("");
  };
}

const char* passPhraseHint() { return " (-p, -P or VXAR_PASSWORD)"; }

// ---- create ----

bool onTerminal(std::ostream& out) { return &out == &std::cout && ::isatty(STDOUT_FILENO); }

// One file to pack: where it is read from and the member name it is stored under.
struct Input {
  fs::path file;
  std::string name;  // member name, '/' between folders
};

// Appends to `inputs` in argument order. A file is stored under its bare file name. A folder adds
// every regular file below it, named by its '/'-separated path relative to that folder and sorted
// by that name, so the member order does not depend on the order the directory is read in.
// Anything else fails the whole command.
bool collectInputs(const std::vector<std::string>& paths, std::vector<Input>& inputs,
                   std::ostream& err) {
  for (const std::string& path : paths) {
    std::error_code ec;
    const fs::path folder = platform::utf8Path(path);
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_regular_file(status)) {
      inputs.push_back({folder, platform::utf8Name(folder.filename())});
    } else if (fs::is_directory(status)) {
      std::vector<Input> below;
      // An iteration error stops the loop with `ec` set; it is reported just below.
      for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
           it.increment(ec)) {
        if (it->is_regular_file(ec))
          below.push_back({it->path(), it->path().lexically_relative(folder).generic_u8string()});
      }
      if (ec) {
        err << "vxar create: cannot read the folder " << quoted(path) << ": " << ec.message() << "\n";
        return false;
      }
      std::sort(below.begin(), below.end(),
                [](const Input& a, const Input& b) { return a.name < b.name; });
      inputs.insert(inputs.end(), below.begin(), below.end());
    } else {
      err << "vxar create: cannot read " << quoted(path) << ": "
          << (ec ? ec.message() : std::string("not a file or folder")) << "\n";
      return false;
    }
  }
  return true;
}

// The whole file, its size checked before the buffer is made. False with the reason in `error`.
bool readWhole(const fs::path& path, std::vector<uint8_t>& bytes, std::time_t& modified, std::string& error) {
  // Returns false with `error` set when the file cannot be opened, its length cannot be read, it
  // is 4 GiB or larger, or reading fails.
  std::FILE* file = platform::openFile(path.u8string(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  const int64_t size = platform::fileLength(file);
  modified = platform::fileModifiedTime(file);
  bool ok = size >= 0;
  if (!ok) error = std::strerror(errno);
  // The size limit is checked before the buffer is resized, so a huge file never gets a huge
  // allocation.
  if (ok && size > int64_t(0xFFFFFFFFu)) {
    error = "4 GiB or more (the archive format's limit)";
    ok = false;
  }
  if (ok) {
    bytes.resize(size_t(size));
    // An empty file skips fread, whose buffer pointer could be null.
    const size_t done = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    if (std::ferror(file)) {
      error = std::strerror(errno);
      ok = false;
    }
    bytes.resize(done);  // a file that shrank while read
  }
  std::fclose(file);
  return ok;
}

// Whether the file starts with an archive marker.
bool looksLikeArchive(const std::string& path) {
  // A file that cannot be opened, or is shorter than seven bytes, counts as no archive.
  std::FILE* f = platform::openFile(path, "rb");
  if (!f) return false;
  char marker[7] = {};
  const bool read = std::fread(marker, 1, 7, f) == 7;
  std::fclose(f);
  // Either of two seven-byte markers counts.
  return read && (std::memcmp(marker, "Rar!\x1A\x07\x00", 7) == 0 || std::memcmp(marker, "KorbaX!", 7) == 0);
}

int create(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (const auto status = parseOptions("create", args,
                                       {{'l', "level", true}, {'s', "solid", false}, kPassword, kAskPassword,
                                        {'a', "audio", true}, kOverwrite, kQuiet},
                                       kCreateHelp, line, out, err))
    return *status;
  // The first positional argument is the archive; at least one input must follow.
  if (line.positional.size() < 2) return usage(err, "create", "needs an archive and at least one input");

  datafiles::ArchiveOptions options;
  options.solid = line.has("solid");
  if (line.has("level")) {
    const std::string level = line.valueOf("level");
    // Exactly one digit, so "05" and "10" are refused even though their values would fit.
    if (level.size() != 1 || level[0] < '0' || level[0] > '5')
      return usage(err, "create", "level must be 0 to 5, not '" + escaped(level) + "'");
    options.level = level[0] - '0';
  }
  if (line.has("audio")) {
    const std::string mode = line.valueOf("audio");
    if (mode == "auto") options.audio = datafiles::AudioMode::Automatic;
    else if (mode == "on") options.audio = datafiles::AudioMode::Always;
    else if (mode == "off") options.audio = datafiles::AudioMode::Off;
    else return usage(err, "create", "audio mode must be auto, on or off, not '" + escaped(mode) + "'");
  }
  const bool quiet = line.has("quiet");
  const std::string archivePath = line.positional[0];

  // The archive's place: never one of the inputs, and not a file of another kind unless asked.
  std::error_code statusError;
  // An error from status leaves a not-found status, so a missing archive simply counts as not
  // existing.
  const fs::file_status archiveStatus = fs::status(platform::utf8Path(archivePath), statusError);
  const bool archiveExists = fs::exists(archiveStatus);
  // A folder is refused even with --overwrite.
  if (fs::is_directory(archiveStatus)) {
    err << "vxar create: " << quoted(archivePath) << " is a folder\n";
    return kFailed;
  }
  std::vector<Input> inputs;
  if (!collectInputs({line.positional.begin() + 1, line.positional.end()}, inputs, err))
    return kFailed;
  // Inputs are collected first, so files found below input folders are compared as well.
  // fs::equivalent needs both paths to exist, which is why this runs only for an existing archive.
  if (archiveExists) {
    for (const Input& input : inputs) {
      std::error_code ec;
      if (fs::equivalent(input.file, platform::utf8Path(archivePath), ec)) {
        err << "vxar create: the archive " << quoted(archivePath) << " is also an input ("
            << quoted(platform::utf8Name(input.file)) << "): refused\n";
        return kFailed;
      }
    }
    // An existing archive is replaced without asking; --overwrite is only needed for other files.
    if (!line.has("overwrite") && !looksLikeArchive(archivePath)) {
      err << "vxar create: " << quoted(archivePath)
          << " exists and is not an archive: refused (--overwrite replaces it)\n";
      return kFailed;
    }
  }
  // The program finds a member by its folded name: a second member of the same name would be
  // out of its reach.
  std::map<std::string, std::string> byName;
  // The map keeps the first file's path, so the message can name both files that collide.
  for (const Input& input : inputs) {
    const auto [it, added] = byName.emplace(datafiles::foldMemberName(input.name), platform::utf8Name(input.file));
    if (!added) {
      err << "vxar create: " << quoted(it->second) << " and " << quoted(platform::utf8Name(input.file))
          << " give the same member name '" << escaped(input.name) << "'\n";
      return kFailed;
    }
  }
  PassPhrase pass;
  // The pass phrase is asked only after every input check has passed, so the user types nothing
  // for a command that was going to fail.
  if (const int status = takePassPhrase("create", line, true, pass, err)) return status;
  options.passPhrase = pass.text;

  // On a terminal, members of 4 MiB or more show how far their packing has gone.
  std::string prefix;  // "[i/n] name ... " of the member being packed
  bool shown = false;
  const bool terminal = onTerminal(out);
  if (!quiet && terminal) {
    // Only members of 4 MiB (4,194,304 bytes) or more report progress. "\r" redraws the same line;
    // e.g. 3 MiB done of 6 MiB prints the prefix and "50%". `shown` tells the loop the line needs
    // redrawing.
    options.progress = [&](size_t done, size_t size) {
      if (size < (size_t{4} << 20)) return;
      out << "\r" << prefix << done * 100 / size << "%" << std::flush;
      shown = true;
    };
  }

  datafiles::ArchiveWriter writer(options);
  uint64_t totalIn = 0;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& input = inputs[i];
    // Starts at -1 in case readWhole fails before setting it.
    std::time_t modified = -1;
    std::string error;
    if (!readWhole(input.file, bytes, modified, error)) {
      err << "vxar create: cannot read " << quoted(platform::utf8Name(input.file)) << ": " << error << "\n";
      return kFailed;
    }
    datafiles::MemberOptions member;
    member.modified = modified;
    // The prefix is rebuilt for each member because the progress callback reads it by reference.
    prefix = "[" + std::to_string(i + 1) + "/" + std::to_string(inputs.size()) + "] " + escaped(input.name) + " ... ";
    if (!quiet) out << prefix;
    if (!quiet && terminal) out << std::flush;  // the name shows while the member is packed
    shown = false;
    try {
      // A member the writer rejects throws std::invalid_argument. The newline ends the
      // half-printed progress line before the error.
      writer.addMember(input.name, bytes, member);
    } catch (const std::invalid_argument& e) {
      if (!quiet) out << "\n";
      err << "vxar create: " << escaped(e.what()) << "\n";
      return kFailed;
    }
    totalIn += bytes.size();
    // In a solid archive a member's packed size is known only once the next one is added.
    if (shown) out << "\r" << prefix;
    // Only the unpacked size is printed here. The audio flag comes from the member record the
    // writer just added.
    if (!quiet) out << bytes.size() << " bytes" << (writer.members().back().audio ? ", audio" : "") << "\n";
  }
  std::string error;
  // Nothing reaches ARCHIVE until every member has been added.
  if (!writer.finishToFile(archivePath, &error)) {
    err << "vxar create: " << escaped(error) << "\n";
    return kFailed;
  }
  if (!quiet) {
    std::error_code ec;
    const uint64_t size = fs::file_size(platform::utf8Path(archivePath), ec);
    // The suffix says where the pass phrase came from: "enciphered" for -p or -P, "enciphered
    // under VXAR_PASSWORD" for the environment.
    out << escaped(archivePath) << ": " << inputs.size() << " member(s), " << totalIn << " -> " << size
        << " bytes (" << percent(size, totalIn) << ")"
        << (options.passPhrase.empty() ? "" : line.has("password") || line.has("ask-password")
                                                  ? ", enciphered"
                                                  : ", enciphered under VXAR_PASSWORD")
        << "\n";
  }
  return kSuccess;
}

// ---- list, test, extract ----

// Why a walk ended early, in words; empty when it went to the end.
std::string walkProblem(const datafiles::WalkResult& r) {
  using datafiles::WalkEnd;
  // Complete and Stopped both give no text, so a walk stopped by a callback is not an error.
  switch (r.end) {
    case WalkEnd::Complete:
    case WalkEnd::Stopped: return {};
    case WalkEnd::CannotOpen: return std::string("cannot be opened: ") + std::strerror(r.error);
    case WalkEnd::NotAnArchive: return "is not a data archive";
    case WalkEnd::DamagedMainHeader: return "has a damaged main header";
    case WalkEnd::Damaged:
      // Example: a cut-off archive gives "is damaged or cut short after 3 member(s) (at offset
      // 1024)", plus the system error text when r.error is set.
      return "is damaged or cut short after " + std::to_string(r.members) + " member(s) (at offset " +
             std::to_string(r.damageOffset) + (r.error ? std::string(": ") + std::strerror(r.error) : "") + ")";
  }
  // Reached only for an end value outside the cases above.
  return "cannot be read";
}

// With decode off, only headers are read. Rows are collected in `rows` so the summary line, which
// needs the member count, can be printed before them.
int list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (const auto status = parseOptions("list", args, {}, kListHelp, line, out, err)) return *status;
  if (line.positional.size() != 1) return usage(err, "list", "needs exactly one archive");
  const std::string& archive = line.positional[0];
  datafiles::WalkOptions options;
  options.decode = false;
  std::ostringstream rows;
  uint64_t totalIn = 0, totalOut = 0;
  const datafiles::WalkResult result = datafiles::walkArchive(archive, options, [&](const datafiles::WalkedMember& m) {
    const datafiles::ArchiveFileHeader& h = m.header;
    rows << std::setw(10) << h.unpSize << ' ' << std::setw(10) << h.packSize << ' ' << std::setw(7)
         << percent(h.packSize, h.unpSize) << "  " << std::left << std::setw(8) << methodName(h.method) << ' '
         << (m.continuesSolid() ? 'S' : '-') << (m.enciphered() ? 'E' : '-') << "     " << hex8(h.fileCrc)
         << "  " << std::right << shownName(m.name) << (m.headerCrcOk ? "" : "  (damaged header)") << "\n";
    totalIn += h.unpSize;
    totalOut += h.packSize;
    return true;
  });
  const std::string problem = walkProblem(result);
  // With no member read, only the error is shown. Otherwise the partial table is printed, then the
  // error, and the status is still kFailed.
  if (!problem.empty() && result.members == 0) {
    err << "vxar list: " << quoted(archive) << " " << problem << "\n";
    return kFailed;
  }
  out << escaped(archive) << ": " << (result.solid ? "solid " : "") << "archive, " << result.members
      << " member(s)\n";
  out << "      Size     Packed   Ratio  Method   Flags  CRC-32    Name\n";
  out << rows.str();
  out << std::setw(10) << totalIn << ' ' << std::setw(10) << totalOut << ' ' << std::setw(7)
      << percent(totalOut, totalIn) << "\n";
  if (!problem.empty()) {
    // `out` is flushed first so the error comes after the table when both go to one console.
    out << std::flush;
    err << "vxar list: " << quoted(archive) << " " << problem << "\n";
    return kFailed;
  }
  return kSuccess;
}

// Why a member that was asked for did not come out, or an empty text.
std::string failureReason(const datafiles::WalkedMember& m) {
  using datafiles::MemberOutcome;
  // A CRC mismatch whose header CRC also failed is reported as a damaged header. Every other
  // outcome apart from these cases uses describeOutcome.
  switch (m.outcome) {
    case MemberOutcome::Ok: return {};
    case MemberOutcome::UnsupportedVersion: return "unsupported version " + std::to_string(m.header.unpVer);
    case MemberOutcome::NeedsPassPhrase: return "enciphered: needs a pass phrase" + std::string(passPhraseHint());
    case MemberOutcome::CrcMismatch:
      if (!m.headerCrcOk) return "damaged header";
      return datafiles::describeOutcome(m.outcome, m.enciphered());
    default: return datafiles::describeOutcome(m.outcome, m.enciphered());
  }
}

// "[i] name ... ok" lines on `out` (none when quiet), each failure with its reason on `err`.
struct MemberReport {
  // The streams are held by reference, so the report must not outlive the command that made it.
  std::ostream& out;
  std::ostream& err;
  std::string command;
  bool quiet;
  bool flushEach;  // on a terminal: every line as soon as it is complete
  // Counts failures even when quiet; the commands use it to choose kFailed.
  size_t failed = 0;

  void line(size_t index, const std::string& name, const std::string& result) {
    if (quiet) return;
    out << "[" << (index + 1) << "] " << name << " ... " << result << "\n";
    if (flushEach) out << std::flush;
  }
  // A failure is named on `err` even with --quiet. `out` is flushed first so its "FAILED" line
  // comes before the reason.
  void done(size_t index, const std::string& name, bool ok, const std::string& reason) {
    line(index, name, ok ? "ok" : "FAILED");
    if (ok) return;
    ++failed;
    out << std::flush;
    err << "vxar " << command << ": " << name << ": " << reason << "\n";
  }
};

// Every member is reported through MemberReport, and the callback always returns true, so the walk
// continues after a failure.
int test(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (const auto status = parseOptions("test", args, {kPassword, kAskPassword, kQuiet}, kTestHelp, line, out, err))
    return *status;
  if (line.positional.size() != 1) return usage(err, "test", "needs exactly one archive");
  const std::string& archive = line.positional[0];
  PassPhrase pass;
  // No confirmation is asked here: a wrong phrase only makes members fail.
  if (const int status = takePassPhrase("test", line, false, pass, err)) return status;
  datafiles::WalkOptions options;
  options.passPhrase = pass.text;
  options.askPassPhrase = passPhrasePrompt(pass);
  MemberReport report{out, err, "test", line.has("quiet"), onTerminal(out)};
  const datafiles::WalkResult result = datafiles::walkArchive(archive, options, [&](const datafiles::WalkedMember& m) {
    report.done(m.index, shownName(m.name), m.outcome == datafiles::MemberOutcome::Ok, failureReason(m));
    return true;
  });
  out << std::flush;
  const std::string problem = walkProblem(result);
  if (!problem.empty()) err << "vxar test: " << quoted(archive) << " " << problem << "\n";
  // The walk problem was already printed; failed members decide the final message. A walk problem
  // with no failed member still gives kFailed below.
  if (report.failed) {
    err << "vxar test: " << report.failed << " of " << result.members << " member(s) failed\n";
    return kFailed;
  }
  if (!problem.empty()) return kFailed;
  if (!report.quiet) out << escaped(archive) << ": all " << result.members << " member(s) ok\n";
  return kSuccess;
}

// A DOS date and time (local time) as calendar time; -1 when it names no time.
std::time_t fromDosTime(uint32_t dosTime) {
  std::tm t{};
  // Bit layout: year since 1980 in bits 25 to 31 (hence +80 for tm_year, which counts from 1900),
  // month in 21 to 24, day in 16 to 20, hour in 11 to 15, minute in 5 to 10, seconds/2 in 0 to 4.
  // Example: (44<<25)|(3<<21)|(15<<16)|(12<<11)|(30<<5)|10 gives 2024-03-15 12:30:20.
  t.tm_year = int(dosTime >> 25) + 80;
  t.tm_mon = int(dosTime >> 21 & 15) - 1;
  t.tm_mday = int(dosTime >> 16 & 31);
  t.tm_hour = int(dosTime >> 11 & 31);
  t.tm_min = int(dosTime >> 5 & 63);
  t.tm_sec = int(dosTime & 31) * 2;
  // -1 lets mktime work out daylight saving for that date.
  t.tm_isdst = -1;
  // Month 0 or 13 to 15, or day 0, names no date. An all-zero time gives month -1, so it returns
  // -1.
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1) return std::time_t(-1);
  return std::mktime(&t);
}

int extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (const auto status = parseOptions("extract", args,
                                       {{'o', "output", true}, kPassword, kAskPassword, kOverwrite,
                                        {'k', "skip-existing", false}, kQuiet},
                                       kExtractHelp, line, out, err))
    return *status;
  if (line.positional.empty()) return usage(err, "extract", "needs an archive");
  // The two options are checked before the pass phrase, so a bad combination never prompts.
  if (line.has("overwrite") && line.has("skip-existing"))
    return usage(err, "extract", "--overwrite and --skip-existing exclude each other");
  const std::string& archive = line.positional[0];
  const ExistingFiles existing = line.has("overwrite")       ? ExistingFiles::Overwrite
                                 : line.has("skip-existing") ? ExistingFiles::Skip
                                                             : ExistingFiles::Refuse;
  PassPhrase pass;
  if (const int status = takePassPhrase("extract", line, false, pass, err)) return status;

  // The members asked for by folded name; each name must match at least one member.
  std::map<std::string, std::pair<std::string, bool>> asked;  // folded -> (as typed, matched)
  // Typed names that fold alike become one entry; emplace keeps the first spelling typed.
  for (size_t i = 1; i < line.positional.size(); ++i)
    asked.emplace(datafiles::foldMemberName(line.positional[i]), std::make_pair(line.positional[i], false));
  // With no member names given, every member is asked for.
  auto isAsked = [&](const std::string& name) {
    return asked.empty() || asked.count(datafiles::foldMemberName(name)) > 0;
  };

  // The archive must open before the output folder is made.
  if (std::FILE* probe = platform::openFile(archive, "rb")) {
    std::fclose(probe);
  } else {
    err << "vxar extract: " << quoted(archive) << " cannot be opened: " << std::strerror(errno) << "\n";
    return kFailed;
  }
  OutputFolder folder;
  std::string error;
  if (!folder.open(line.has("output") ? line.valueOf("output") : ".", error)) {
    err << "vxar extract: " << error << "\n";
    return kFailed;
  }

  datafiles::WalkOptions options;
  options.passPhrase = pass.text;
  options.askPassPhrase = passPhrasePrompt(pass);
  // Uses the same two tests as the callback below: the member is asked for and its name is
  // accepted by memberPath.
  options.wanted = [&](const datafiles::WalkedMember& m) {
    std::string reason;
    return isAsked(m.name) && memberPath(m.name, systemNameRules(), reason).has_value();
  };
  MemberReport report{out, err, "extract", line.has("quiet"), onTerminal(out)};
  size_t written = 0, skipped = 0;
  const datafiles::WalkResult result = datafiles::walkArchive(archive, options, [&](const datafiles::WalkedMember& m) {
    // The walk reports every member; members that were not asked for are passed over silently.
    if (!isAsked(m.name)) return true;
    // Marks the typed name as matched, so it is not reported as missing after the walk.
    if (!asked.empty()) asked[datafiles::foldMemberName(m.name)].second = true;
    const std::string shown = shownName(m.name);
    std::string reason;
    // A refused name, for example one with "..", is a failure for that member only; the walk goes
    // on.
    const std::optional<std::vector<std::string>> parts = memberPath(m.name, systemNameRules(), reason);
    if (!parts) {
      report.done(m.index, shown, false, reason);
      return true;
    }
    if (m.outcome != datafiles::MemberOutcome::Ok) {
      report.done(m.index, shown, false, failureReason(m));
      return true;
    }
    // The time is -1 when the stored DOS time names no date.
    switch (folder.write(*parts, m.data, m.size, fromDosTime(m.header.fileTime), existing, reason)) {
      case OutputFolder::Result::Written:
        ++written;
        report.done(m.index, shown, true, {});
        break;
      case OutputFolder::Result::Skipped:
        ++skipped;
        // A kept file is shown but not counted as a failure.
        report.line(m.index, shown, "skipped (" + reason + ")");
        break;
      case OutputFolder::Result::Failed: report.done(m.index, shown, false, reason); break;
    }
    return true;
  });
  out << std::flush;
  // Typed names that matched no member each add a failure, after all member lines.
  for (const auto& [folded, typed] : asked) {
    if (typed.second) continue;
    err << "vxar extract: " << escaped(typed.first) << ": no such member\n";
    ++report.failed;
  }
  const std::string problem = walkProblem(result);
  if (!problem.empty()) err << "vxar extract: " << quoted(archive) << " " << problem << "\n";
  // Failures give kFailed; a walk problem gives kFailed even when no member failed.
  if (report.failed) {
    err << "vxar extract: " << report.failed << " member(s) failed\n";
    return kFailed;
  }
  if (!problem.empty()) return kFailed;
  if (!report.quiet)
    out << escaped(archive) << ": " << written << " member(s) written"
        << (skipped ? ", " + std::to_string(skipped) + " kept as they were" : "") << "\n";
  return kSuccess;
}

}  // namespace

// The whole argument list, command word included, is passed to the chosen command. The single
// letters c, l, t and x are aliases for the four commands.
int runArchiveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kOverview;
    return kUsage;
  }
  const std::string& command = args[0];
  if (command == "-h" || command == "--help" || command == "help") {
    out << kOverview;
    return kSuccess;
  }
  if (command == "create" || command == "c") return create(args, out, err);
  if (command == "list" || command == "l") return list(args, out, err);
  if (command == "test" || command == "t") return test(args, out, err);
  if (command == "extract" || command == "x") return extract(args, out, err);
  return usage(err, "", "unknown command '" + escaped(command) + "'");
}

}  // namespace archivetool
