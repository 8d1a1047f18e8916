// A stand-in for ffmpeg in the capture tool's tests, built for Linux and Windows alike. It takes
// ffmpeg's command line, reads its standard input to the end in binary, and writes into the output
// file (its last argument) what reached it: "program " and the name it was started by, each
// argument on a line of its own, then "frame bytes N". VX_STAND_IN_ENCODER says how it ends:
//   (unset)  as above, exit status 0
//   fail     reads everything, writes the record, exits with status 1 (an encoder that fails)
//   early    stops reading after the first 1,000 bytes and exits with status 3 at once, writing
//            nothing (an encoder that dies while frames still come)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/CommandLine.h"
#include "platform/FileAccess.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);  // no byte of a frame taken for a line end or ^Z
#endif
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    if (args.empty()) {
        std::fprintf(stderr, "stand-in encoder: no output file given\n");
        return 2;
    }
    const char* mode = std::getenv("VX_STAND_IN_ENCODER");
    const std::string how = mode ? mode : "";
    unsigned long long bytes = 0;
    static char buffer[1 << 16];
    for (;;) {
        const size_t want = how == "early" ? std::min<size_t>(sizeof buffer, 1000 - bytes) : sizeof buffer;
        if (want == 0) return 3;
        const size_t n = std::fread(buffer, 1, want, stdin);
        if (n == 0) break;
        bytes += n;
    }
    std::string record = std::string("program ") + argv[0] + "\n";
    for (const std::string& a : args) record += a + "\n";
    record += "frame bytes " + std::to_string(bytes) + "\n";
    std::string error;
    if (!platform::replaceFile(args.back(), reinterpret_cast<const unsigned char*>(record.data()), record.size(), error)) {
        std::fprintf(stderr, "stand-in encoder: %s: %s\n", args.back().c_str(), error.c_str());
        return 2;
    }
    if (how == "fail") {
        std::fprintf(stderr, "stand-in encoder: failing, as VX_STAND_IN_ENCODER asks\n");
        return 1;
    }
    return 0;
}
