#pragma once
// The program's arguments as UTF-8, the same on every system (CommandLineUnix.cpp,
// CommandLineWindows.cpp).
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name. On Windows they are read from the wide-character command
// line, so that names in any script arrive whole whatever the ANSI code page (argv holds them in
// that code page, where characters it lacks become '?'); elsewhere they are argv's.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace platform
