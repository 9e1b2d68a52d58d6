/*
 * Edits a command line from key presses, runs it on Enter and prints the results through the text
 * sink. KeyIn hands the finished line to ExecuteLine, which splits it into words_, looks up the
 * first and calls the matching command method. Long work sits in job_: KeyIn runs the first slice,
 * and the caller has to go on calling Step while Busy is true. The prompt comes from KeyIn after a
 * command that left no job, and from FinishJob after one that did.
 */
#include "debugger/monitor.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "base/keycodes.h"
#include "debugger/breakpoints.h"
#include "debugger/montarget.h"
#include "debugger/montexts.h"
#include "debugger/textsink.h"

using namespace monitor;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

MonitorEngine::MonitorEngine(IMonitorTarget* target, IMonitorTextSink* sink)
    : target_(target), sink_(sink), disasm_([target](uint16_t a) { return target->PeekMemory(a); }) {
    disasm_.SetSymbols(&symbols_);
}

void MonitorEngine::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
}

void MonitorEngine::ErrorPrintf(const char* format, ...) {
    sink_->SetColor(kColorError);
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
    sink_->SetColor(kColorNormal);
}

void MonitorEngine::VPrintf(const char* format, va_list args) {
    // Measuring the length uses up a va_list, so it works on a copy and args stays fresh for the
    // second vsnprintf.
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(text.data(), text.size() + 1, format, args);
    PrintText(text);
}

// Line ends reach the sink as NewLine calls, not as characters: "\nTNP>" becomes NewLine, then
// Print("TNP>").
void MonitorEngine::PrintText(std::string_view text) {
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string_view part = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
        if (!part.empty()) sink_->Print(part);
        if (nl == std::string_view::npos) break;
        sink_->NewLine();
        pos = nl + 1;
    }
}

void MonitorEngine::Prompt() { Printf("TNP>"); }

bool MonitorEngine::Init() {
    Printf("***********************************************\n");
    Printf("* TANPOPO  - monitor mode -                   *\n");
    Printf("*  help 又は ? と入力するとヘルプを表示します *\n");
    Printf("***********************************************\n\n");
    Prompt();
    return true;
}

void MonitorEngine::ReplaceLine(const std::string& text) {
    for (size_t i = 0; i < line_.size(); ++i) sink_->EraseLeft();
    line_ = text;
    PrintText(line_);
}

void MonitorEngine::KeyIn(int key, bool shift, int character) {
    // The key is spent on stopping the job. Memory already changed stays changed, and FinishJob is
    // bypassed, so an interrupted search prints no total.
    if (Busy()) {
        job_ = Job();
        Printf("中断しました\n");
        Prompt();
        previous_key_ = key;
        if (key == K_F6) target_->LeaveMonitor();
        return;
    }
    switch (key) {
    case K_F6: target_->LeaveMonitor(); break;
    case K_BACKSPACE:
        if (!line_.empty()) {
            sink_->EraseLeft();
            line_.pop_back();
        }
        break;
    case K_ENTER:
    case K_P_ENTER: {
        Printf("\n");
        // A repeat of the newest entry is not stored again. Otherwise entries 1 to 9 shift up by
        // one and the tenth is lost; entry 0 is left empty so that Down can come back to a blank
        // line.
        if (!line_.empty() && !SameIgnoringCase(line_, history_[1])) {
            for (int i = kHistory; i > 1; --i) history_[i] = history_[i - 1];
            history_[1] = line_;
        }
        // ExecuteLine takes a reference, so it needs a copy that survives the clearing of line_.
        const std::string line = line_;
        line_.clear();
        ExecuteLine(line);
        if (Busy())
            Step();  // the first slice; the prompt comes when the job ends
        else
            Prompt();
        break;
    }
    case K_PAGEUP:
    case K_PAGEDOWN: {
        const int delta = (shift ? 2048 : 16) * (key == K_PAGEUP ? -1 : 1);
        // The mask wraps to 16 bits and rounds down to a multiple of 8: 0005H minus 16 is -11,
        // which becomes FFF0H.
        const int address = (target_->GetMemoryWindowAddress() + delta) & 0xFFF8;
        target_->SetMemoryWindowAddress(static_cast<uint16_t>(address));
        break;
    }
    case K_UP:
    case K_DOWN:
        // The first Up shows entry 1, the first Down the blank entry 0. Further presses move one
        // step, and Up stops before an empty entry or at entry 10.
        if (previous_key_ != K_UP && previous_key_ != K_DOWN)
            history_index_ = key == K_UP ? 1 : 0;
        else if (key == K_UP && history_index_ <= kHistory - 1 && !history_[history_index_ + 1].empty())
            ++history_index_;
        else if (key == K_DOWN && history_index_ > 0)
            --history_index_;
        ReplaceLine(history_[history_index_]);
        break;
    default:
        if (character >= 32 && character <= 127 && line_.size() < kMaxLine) {
            line_ += static_cast<char>(character);
            PrintText(line_.substr(line_.size() - 1));
        }
        break;
    }
    previous_key_ = key;
}

void MonitorEngine::BreakIn(uint16_t pc) {
    sink_->SetColor(kColorBreak);
    Printf("\n << Break in %04XH >>", pc);
    const BreakPoints& bp = target_->Breaks();
    const int slot = bp.GetHitSlot();
    const unsigned address = bp.GetAddress(slot);
    switch (bp.GetKind(slot)) {
    case BreakPoints::BP_READ: Printf(" Read Memory %04XH", address); break;
    case BreakPoints::BP_WRITE: Printf(" Write Memory %04XH", address); break;
    case BreakPoints::BP_IN: Printf(" Read I/O Port %02XH", address & 0xFF); break;
    case BreakPoints::BP_OUT: Printf(" Write I/O Port %02XH", address & 0xFF); break;
    default: break;
    }
    sink_->SetColor(kColorNormal);
    Printf("\nTNP>");
}

void MonitorEngine::ExecuteLine(const std::string& line) {
    words_ = SplitWords(line);
    if (words_.empty()) return;
    const CommandEntry* cmd = FindCommand(words_[0]);
    if (!cmd) {
        ErrorPrintf("無効なコマンドです : %s\n", words_[0].c_str());
        return;
    }
    if (words_.size() == 2 && words_[1] == "?") {
        PrintDetailedHelp(cmd->id);
        return;
    }
    // Word 0 is the command itself. Reading word 1 here means a command method finds its first
    // argument in arg_ on entry.
    next_word_ = 1;
    Next();
    switch (cmd->id) {
    case CMD_HELP: Help(); break;
    case CMD_GO: Go(); break;
    case CMD_TRACE: Trace(); break;
    case CMD_STEP: StepCommand(false); break;
    case CMD_STEP_ALL: StepCommand(true); break;
    case CMD_BREAK: Break(); break;
    case CMD_READ: Read(); break;
    case CMD_WRITE: Write(); break;
    case CMD_FILL: Fill(); break;
    case CMD_MOVE: Move(); break;
    case CMD_SEARCH: Search(); break;
    case CMD_OUT: Out(); break;
    case CMD_LOADMEM: LoadMem(); break;
    case CMD_SAVEMEM: SaveMem(); break;
    case CMD_RESET: Reset(); break;
    case CMD_REG: Reg(); break;
    case CMD_DISASM: Disasm(); break;
    case CMD_SYMBOLS: LoadSymbols(); break;
    default: break;
    }
}

void MonitorEngine::Next() {
    if (next_word_ >= static_cast<int>(words_.size())) {
        arg_ = Argument();
        return;
    }
    arg_ = Classify(words_[static_cast<size_t>(next_word_)], &symbols_);
    ++next_word_;
}

void MonitorEngine::ArgError() {
    ErrorPrintf("引数が無効です (arg %d)\n", next_word_);
}

// Both ends count: 1000H to 10FFH gives 256. An end below the start gives zero or a negative
// count, which is passed on as it is. On success arg_ moves to the word after the range.
bool MonitorEngine::ReadRangeEnd(uint16_t start, long long* count) {
    if (arg_.cls == ARG_COUNT) {
        *count = arg_.value;
    } else if (Has(ARG_ADDRESS)) {
        *count = static_cast<long long>(arg_.value & 0xFFFF) - start + 1;
    } else {
        ArgError();
        return false;
    }
    Next();
    return true;
}

void MonitorEngine::StartJob(const Job& job) { job_ = job; }

bool MonitorEngine::Step() {
    if (!Busy()) return true;
    const long long slice =
        job_.kind == Job::Trace ? kTraceSlice : job_.kind == Job::Listing ? kListingSlice : kMemorySlice;
    // A trace of 50000 runs as 20000, 20000 and 10000. A count of zero or less does no work and
    // ends the job on its first Step.
    const long long n = std::min(job_.remaining, slice);
    switch (job_.kind) {
    case Job::Trace: RunTrace(n); break;
    case Job::Fill: RunFill(n); break;
    case Job::Move: RunMove(n); break;
    case Job::Search: RunSearch(n); break;
    case Job::Listing: RunListing(n); break;
    case Job::None: break;
    }
    // The Run methods need both counters as they stood before the slice, so they change only
    // afterwards. Their sum remains the job's total, which RunMove relies on.
    job_.remaining -= n;
    job_.index += n;
    if (job_.remaining > 0) return false;
    FinishJob();
    return true;
}

void MonitorEngine::FinishJob() {
    if (job_.kind == Job::Search) Printf("%lld 件見つかりました\n", job_.found);
    job_ = Job();
    Prompt();
}

void MonitorEngine::RunTrace(long long n) {
    for (long long i = 0; i < n; ++i) target_->ExecuteInstruction();
}

void MonitorEngine::RunFill(long long n) {
    for (long long i = 0; i < n; ++i) target_->PokeMemory(static_cast<uint16_t>(job_.start + job_.index + i), job_.value);
}

void MonitorEngine::RunMove(long long n) {
    const long long total = job_.index + job_.remaining;
    for (long long i = 0; i < n; ++i) {
        const long long k = job_.index + i;
        // Backward copying starts at the last byte, so a target overlapping the source from above
        // does not overwrite bytes still to be read. Moving 4 bytes from 1000H to 1002H copies
        // 1003H to 1005H first; going forward would replace 1002H before it was read.
        const uint16_t offset = static_cast<uint16_t>(job_.backward ? total - 1 - k : k);
        target_->PokeMemory(static_cast<uint16_t>(job_.target + offset),
                            target_->PeekMemory(static_cast<uint16_t>(job_.start + offset)));
    }
}

void MonitorEngine::RunSearch(long long n) {
    constexpr long long kListed = 256;
    for (long long i = 0; i < n; ++i) {
        const uint16_t at = static_cast<uint16_t>(job_.start + job_.index + i);
        bool match = true;
        // Only the first byte of a match has to lie in the range; the rest may run past its end,
        // wrapping after FFFFH. Overlapping matches count separately.
        for (size_t k = 0; k < search_pattern_.size() && match; ++k)
            match = target_->PeekMemory(static_cast<uint16_t>(at + k)) == search_pattern_[k];
        if (!match) continue;
        // job_.found carries over between slices, so the limit holds for the whole search; later
        // matches are counted but not listed.
        if (job_.found < kListed) Printf("  %04XH\n", at);
        ++job_.found;
    }
}

void MonitorEngine::RunListing(long long n) {
    for (long long i = 0; i < n; ++i) {
        std::string line;
        // listing_end_ must hold the first address before the job's first slice. It lives outside
        // job_, so it keeps its place between slices and after the job is cleared.
        const uint16_t at = static_cast<uint16_t>(listing_end_);
        listing_end_ = (at + disasm_.Disasm(&line, at)) & 0xFFFF;
        Printf("%s\n", line.c_str());
    }
}
