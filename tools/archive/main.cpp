// vxar: makes, lists, tests and extracts the data archives the program reads.
#include <iostream>

#include "ArchiveCommands.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return archivetool::runArchiveTool(platform::commandLineArguments(argc, argv), std::cout,
                                     std::cerr);
}
