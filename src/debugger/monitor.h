// The monitor's command engine: the line editor with its history, the command language and
// every command's effect and output. Text goes to a text sink; the machine is reached through
// a monitor target. Commands that may run long (trace, fill, move, search, disasm with a large
// count) are jobs done in bounded slices by Step, so the caller stays responsive and any key
// interrupts them.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/disasm.h"
#include "debugger/monargs.h"
#include "debugger/symbols.h"

class IMonitorTarget;
class IMonitorTextSink;

class MonitorEngine {
public:
    static constexpr int kMaxLine = 255;
    static constexpr int kHistory = 10;
    // Colours of the console.
    static constexpr int kColorError = 12;
    static constexpr int kColorBreak = 14;
    static constexpr int kColorNormal = 15;
    // The most work one Step does: instructions of a trace, bytes of a fill, move or search,
    // lines of a listing.
    static constexpr long long kTraceSlice = 20000;
    static constexpr long long kMemorySlice = 0x10000;
    static constexpr long long kListingSlice = 256;

    MonitorEngine(IMonitorTarget* target, IMonitorTextSink* sink);

    // Prints the banner and the first prompt.
    bool Init();
    // One key press in monitor mode: a host key code (K_*), Shift held, and its character
    // (0 when it has none). While a job runs any key interrupts it (F6 also leaves the mode).
    void KeyIn(int key, bool shift, int character);
    // Reports a breakpoint hit at the program counter.
    void BreakIn(uint16_t pc);

    // True while a command's job has work left.
    bool Busy() const { return job_.kind != Job::None; }
    // Does a bounded slice of the running job; true when none is left (the prompt is back).
    bool Step();

    const std::string& Line() const { return line_; }
    const std::string& History(int n) const { return history_[n]; }
    SymbolTable& Symbols() { return symbols_; }

private:
    struct Job {
        enum Kind { None, Trace, Fill, Move, Search, Listing } kind = None;
        long long remaining = 0;  // items left
        long long index = 0;      // items done
        uint16_t start = 0, target = 0;
        uint8_t value = 0;
        bool backward = false;
        long long found = 0;
    };

    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // In the error colour, then back to normal text.
    void ErrorPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void PrintText(std::string_view text);
    void Prompt();
    void ReplaceLine(const std::string& text);

    // Parsing.
    void ExecuteLine(const std::string& line);
    void Next();  // classifies the next word into arg_
    void ArgError();
    bool NothingFollows() { return arg_.cls == monitor::ARG_NONE; }
    bool Has(int bits) const { return (arg_.cls & bits) != 0; }
    // Reads "<end-addr>" or "#<size>" after a start address into *count; false on an error.
    bool ReadRangeEnd(uint16_t start, long long* count);

    // Commands; each returns after printing, or after starting a job.
    void Help();
    void Go();
    void Trace();
    void StepCommand(bool all);
    void Break();
    void Read();
    void Write();
    void Fill();
    void Move();
    void Search();
    void Out();
    void LoadMem();
    void SaveMem();
    void Reset();
    void Reg();
    void Disasm();
    void LoadSymbols();
    void PrintDetailedHelp(int id);
    void PrintByteTail(uint8_t value);

    void StartJob(const Job& job);
    void FinishJob();
    void RunTrace(long long n);
    void RunFill(long long n);
    void RunMove(long long n);
    void RunSearch(long long n);
    void RunListing(long long n);

    IMonitorTarget* target_;
    IMonitorTextSink* sink_;
    SymbolTable symbols_;
    Z80Disassembler disasm_;

    std::string line_;
    std::array<std::string, kHistory + 1> history_;  // [0] is always empty
    int history_index_ = 0;
    int previous_key_ = -1;
    int listing_end_ = -1;  // where the last disasm listing ended, -1 before the first

    std::vector<std::string> words_;
    int next_word_ = 1;
    monitor::Argument arg_;

    Job job_;
    std::vector<uint8_t> search_pattern_;  // the last search's bytes
};
