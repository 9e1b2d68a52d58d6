/*
 * Runs the emulated machine for a number of frames under the control of a monitor script, with the
 * monitor's output going to stdout, and loads raw binaries into its memory. Script lines are typed
 * into the monitor as key presses. A command that leaves the monitor only sets a flag through a
 * callback; the frames are run afterwards, and a breakpoint hit brings the monitor back in for the
 * lines that follow. Breakpoints at the head of the script are set before the first run, so that
 * run can already stop at them.
 */
#include "debugrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <vector>

#include "base/keycodes.h"
#include "base/pathutil.h"
#include "base/regularfile.h"
#include "debugger/breakpoints.h"
#include "debugger/monargs.h"
#include "debugger/monitor.h"
#include "debugger/textsink.h"
#include "emulation/el6.h"
#include "emulation/machinemonitor.h"
#include "machine/vm6.h"
#include "memory/mem6.h"

namespace {

constexpr size_t kMaxScript = 16 * 1024 * 1024;

class StdoutSink : public IMonitorTextSink {
public:
    void Print(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void NewLine() override { std::fputc('\n', stdout); }
    void Clear() override {}
    void SetColor(int) override {}
    // Backspace only moves the cursor, so a space overwrites the character and a second backspace
    // returns to its place.
    void EraseLeft() override { std::fputs("\b \b", stdout); }
};

bool ReadScript(const std::string& path, std::string* text, std::string* error) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    const FileReadStatus status = ReadRegularFile(ToHostEncoding(path), kMaxScript, *text);
    if (status == FileReadStatus::Ok) return true;
    *error = "cannot read the monitor script " + path + ": " + FileReadStatusText(status);
    return false;
}

// Blank lines are kept, and a newline at the very end adds no extra one: "a\r\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// The number of leading lines that set breakpoints and end with a go; 0 when the script does
// not begin so.
size_t LeadingBreakLines(const std::vector<std::string>& lines) {
    // Blank lines are passed over but counted. A script of a break line, a blank line, "go" and
    // another command gives 3, while break lines with no go after them give 0.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> words = monitor::SplitWords(lines[i]);
        if (words.empty() || words[0] == "break" || words[0] == "b") continue;
        return (words[0] == "go" || words[0] == "g") ? i + 1 : 0;
    }
    return 0;
}

class ScriptRun {
public:
    ScriptRun(EL6& el, long frames, bool present)
        : el_(el), frames_(frames), present_(present), target_(el.Machine(), [this] { leave_ = true; }), monitor_(&target_, &sink_) {}

    MonitorEngine& Monitor() { return monitor_; }

    void Type(const std::string& line) {
        // The characters go through unsigned char so that bytes above 7FH do not turn negative.
        // Stepping until the command has finished means leave_ is up to date when this returns.
        for (unsigned char c : line) monitor_.KeyIn(K_UNKNOWN, false, c);
        monitor_.KeyIn(K_ENTER, false, 0);
        while (!monitor_.Step()) {
        }
    }

    // Runs the machine when a command left the monitor.
    void RunIfLeft() {
        if (leave_) RunFrames();
    }

    // Up to the frames, or to the first breakpoint hit, which the monitor then reports.
    void RunFrames() {
        // Cleared first so that one leaving command causes one run. The old hit is dropped for the
        // same reason, so that it cannot end the new run.
        leave_ = false;
        BreakPoints* bp = el_.Machine()->bp;
        bp->ClearHit();
        for (long done = 0; done < frames_;) {
            // Asked again on each pass. Without breakpoints the plain frame call is enough, and it
            // always counts as one frame.
            if (!bp->AnySet()) {
                el_.RunFrame(present_);
                ++done;
                continue;
            }
            const EL6::FrameResult frame = el_.RunFrameWithBreaks(present_);
            if (frame.break_hit) {
                bp->ClearHit();
                monitor_.BreakIn(frame.break_pc);
                // The frames left over are dropped; the next run starts again with the full count.
                return;
            }
            if (frame.completed) ++done;
        }
    }

private:
    EL6& el_;
    const long frames_;
    const bool present_;  // every frame converted for the screen (for a snapshot)
    bool leave_ = false;
    // The monitor is given pointers to sink_ and target_, so both must be declared before it: they
    // are then built earlier and destroyed later.
    StdoutSink sink_;
    MachineMonitorTarget target_;
    MonitorEngine monitor_;
};

}  // namespace

bool ParseHexAddress(const char* text, long* address) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (!*text || std::strlen(text) > 4) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 16);
    // strtol would accept a sign or a leading space, so these are refused separately. "0x8000" and
    // "8000" both give 8000H, and a bare "0x" fails above as empty.
    if (*end || v < 0 || v > 0xFFFF || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    *address = v;
    return true;
}

bool ParseLoadRequest(const char* text, LoadRequest* load) {
    const char* at = std::strrchr(text, '@');
    if (!at || at == text) return false;
    if (!ParseHexAddress(at + 1, &load->address)) return false;
    load->path.assign(text, static_cast<size_t>(at - text));
    return true;
}

bool LoadBinary(VM6* vm, const LoadRequest& load, std::string* error) {
    std::string data;
    const FileReadStatus status = ReadRegularFile(ToHostEncoding(load.path), 0x10000, data);
    if (status != FileReadStatus::Ok) {
        *error = "cannot load " + load.path + ": " + FileReadStatusText(status);
        return false;
    }
    // Checked before the first write, so a refused file leaves memory as it was. At FF00H, 100H
    // bytes just fit and 101H do not.
    if (data.empty() || load.address + static_cast<long>(data.size()) > 0x10000) {
        char where[64];
        std::snprintf(where, sizeof where, "%zu bytes at %04lXH", data.size(), load.address);
        *error = "cannot load " + load.path + ": " + where + " do not fit below 10000H";
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i)
        vm->mem->Write(static_cast<WORD>(load.address + static_cast<long>(i)), static_cast<BYTE>(data[i]));
    return true;
}

bool RunMonitorScript(EL6& el, const std::string& script_path, const std::string& symbols_path, long frames,
                      bool present, std::string* error) {
    std::string text;
    if (!script_path.empty() && !ReadScript(script_path, &text, error)) return false;
    ScriptRun run(el, frames, present);
    if (!symbols_path.empty() && !run.Monitor().Symbols().LoadFile(symbols_path, error)) return false;
    if (script_path.empty()) {
        run.RunFrames();
        return true;
    }
    const std::vector<std::string> lines = Lines(text);
    run.Monitor().Init();
    const size_t lead = LeadingBreakLines(lines);
    // The go that ends these lines sets leave_, but the run below is made in any case and clears
    // it. A script without such a head therefore meets a machine that has already run its frames.
    for (size_t i = 0; i < lead; ++i) run.Type(lines[i]);
    run.RunFrames();
    for (size_t i = lead; i < lines.size(); ++i) {
        run.Type(lines[i]);
        run.RunIfLeft();
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
}
