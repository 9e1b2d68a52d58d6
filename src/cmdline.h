// The program's own command-line options, read before any window exists.
#pragma once

#include <optional>

// --help and --version print and give the exit status (0); nothing else is decided here.
std::optional<int> RunInfoOption(int argc, char** argv);
// After the toolkit has taken its own options: an option we do not know prints the usage on
// stderr and gives the exit status (2). Arguments not starting with "-" are files.
std::optional<int> RejectUnknownOptions(int argc, char** argv);
