/*
 * Scans the argument list in two separate passes that share the usage text. The first answers the
 * information options on stdout, the second refuses leftover dash options on stderr. An empty
 * optional means that start-up goes on; a number is the exit status to end with.
 */
#include "cmdline.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: harunoki [FILE]...\n"
                 "       harunoki --help | --version\n"
                 "  FILE       a tape image (P6T or a raw byte stream) or a D88 disk image mounted\n"
                 "             at start-up: the first disk in drive 1, a second in drive 2\n"
                 "  --help     print this text and exit\n"
                 "  --version  print the version and exit\n"
                 "The toolkit's own options (for example -platform NAME) are accepted as well.\n"
                 "A second start while one runs brings the running window to the front.\n"
                 "Exit status: 0 after a normal quit (also after SIGINT or SIGTERM) and for a\n"
                 "second start; 1 after a failure, with its message; 2 for a wrong option.\n");
}

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

}  // namespace

std::optional<int> RunInfoOption(int argc, char** argv) {
    // Index 0 is the program name. The first match wins, so "--version --help" prints the version
    // alone.
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        if (Is(argv[i], "--version")) {
            std::printf("harunoki %s\n", HARUNOKI_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RejectUnknownOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // A lone "-" counts as a file argument, not as an option.
        if (argv[i][0] != '-' || Is(argv[i], "-")) continue;
        std::fprintf(stderr, "harunoki: unknown option: %s\n", argv[i]);
        PrintUsage(stderr);
        return 2;
    }
    return std::nullopt;
}
