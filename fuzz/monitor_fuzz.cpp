// Monitor command lines of any content, as a --monitor script gives them, typed into the
// monitor on a bare Z80 with flat memory. Every line must end with a prompt, every argument
// error must name a word of the line, and long jobs must give way to a key. Commands that
// read or write files are skipped (the fuzzer would name any path).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/keycodes.h"
#include "debugger/monargs.h"
#include "fuzzcheck.h"
#include "../tests/debugger/monitor_fixture.h"

namespace {

bool TouchesFiles(const std::string& line) {
    const std::vector<std::string> words = monitor::SplitWords(line);
    return !words.empty() && (words[0] == "loadmem" || words[0] == "savemem" || words[0] == "symbols");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MonitorBench b;
    b.monitor.Init();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        if (TouchesFiles(line)) continue;
        b.sink.text.clear();
        b.TypeText(line);
        FuzzRequire(b.monitor.Line().size() <= MonitorEngine::kMaxLine, "the line grew past its limit");
        b.Key(K_ENTER);
        for (int slices = 0; b.monitor.Busy(); ++slices) {
            if (slices == 4) {
                b.Key(K_SPACE);  // a key ends the job
                FuzzRequire(!b.monitor.Busy(), "a key did not stop the job");
                break;
            }
            b.monitor.Step();
        }
        const std::string& out = b.sink.text;
        FuzzRequire(out.size() >= 4 && out.compare(out.size() - 4, 4, "TNP>") == 0, "no prompt after a line");
        const std::string error = "引数が無効です (arg ";
        const size_t at = out.find(error);
        if (at != std::string::npos) {
            const int n = std::atoi(out.c_str() + at + error.size());
            FuzzRequire(n >= 1 && n <= monitor::kMaxWords, "an argument error past the words");
        }
    }
    return 0;
}
