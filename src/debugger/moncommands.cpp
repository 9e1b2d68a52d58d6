// The monitor's commands.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/pathutil.h"
#include "base/regularfile.h"
#include "base/tempfile.h"
#include "debugger/breakpoints.h"
#include "debugger/monitor.h"
#include "debugger/montarget.h"
#include "debugger/montexts.h"
#include "debugger/textsink.h"

using namespace monitor;

namespace {

// One past the last address, so start + count may equal it.
constexpr long long kAddressSpace = 0x10000;

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write() may take less than it was offered, so the loop goes on from the first unwritten
        // byte.
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the whole file under a temporary name beside it, then renames it.
bool WriteFileAtomically(const std::string& host_path, const std::string& data) {
    if (!IsReplaceableFile(host_path)) return false;
    std::string temp;
    const int fd = CreateTempBeside(host_path, temp);
    if (fd < 0) return false;
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool written = WriteAll(fd, data) && fsync(fd) == 0;
    // close() runs even after a failed write, to free the descriptor, and its own result counts
    // because a write error may surface only here.
    const bool closed = close(fd) == 0;
    // The path is tested again because it may have changed while the data was being written. Up to
    // the rename the old file is untouched.
    if (written && closed && IsReplaceableFile(host_path) && std::rename(temp.c_str(), host_path.c_str()) == 0)
        return true;
    std::remove(temp.c_str());
    return false;
}

}  // namespace

void MonitorEngine::PrintDetailedHelp(int id) { Printf("%s", DetailedHelp(id)); }

void MonitorEngine::PrintByteTail(uint8_t value) {
    // F0H prints as "F0  (= 240 | -16 | 11110000B )": unsigned, signed, then the bits from 7 down
    // to 0.
    Printf("%02X  (= %d | %+d | ", value, value, static_cast<int8_t>(value));
    for (int bit = 7; bit >= 0; --bit) Printf("%d", (value >> bit) & 1);
    Printf("B )\n");
}

void MonitorEngine::Help() {
    if (NothingFollows()) {
        Printf("help\n");
        for (const CommandEntry& c : kCommands) Printf("  %-7s %s\n", c.name, c.description);
        Printf("     注: \"help <コマンド名>\" と入力すると 更に詳細なヘルプを表示します。\n");
        return;
    }
    // The lookup uses the word's text, so it does not matter how Classify classed it.
    const CommandEntry* cmd = FindCommand(arg_.text);
    if (!cmd) return ArgError();
    Next();
    if (!NothingFollows()) return ArgError();
    PrintDetailedHelp(cmd->id);
}

void MonitorEngine::Go() {
    // Leftover words are refused before the target is touched. The other commands keep to this
    // order too, so a mistyped line changes nothing in the machine.
    if (!NothingFollows()) return ArgError();
    target_->LeaveMonitor();
}

void MonitorEngine::Trace() {
    long long count = 1;
    // Both "#5" and "5" are taken as the count. They need separate tests because a count does not
    // carry the ARG_NONNEGATIVE bit; a negative number passes neither and ends as an argument
    // error.
    if (arg_.cls == ARG_COUNT || Has(ARG_NONNEGATIVE)) {
        count = arg_.value;
        Next();
    }
    if (!NothingFollows()) return ArgError();
    // A count of zero is accepted and does nothing.
    if (count <= 0) return;
    Job job;
    job.kind = Job::Trace;
    job.remaining = count;
    StartJob(job);
}

void MonitorEngine::StepCommand(bool all) {
    bool over_call = all, over_djnz = all, over_repeat = all;
    if (all) {
        if (!NothingFollows()) return ArgError();
    } else {
        // Options may be combined in any order, and ALL switches on the three flags together.
        while (!NothingFollows()) {
            if (!Has(ARG_STEP_OPTION)) return ArgError();
            if (arg_.value == KW_CALL || arg_.value == KW_ALL) over_call = true;
            if (arg_.value == KW_JP || arg_.value == KW_ALL) over_djnz = true;
            if (arg_.value == KW_REP || arg_.value == KW_ALL) over_repeat = true;
            Next();
        }
    }
    const uint16_t pc = static_cast<uint16_t>(target_->GetRegister(MR_PC));
    const uint8_t op = target_->PeekMemory(pc);
    uint16_t shown = pc;
    // CDH is CALL nn, and the mask ignores bits 3-5 to catch its eight conditional forms (C4H, CCH
    // up to FCH). They are three bytes long, so a CALL at 8000H is followed by 8003H.
    if (over_call && (op == 0xCD || (op & 0xC7) == 0xC4)) shown = static_cast<uint16_t>(pc + 3);
    if (over_djnz && op == 0x10) shown = static_cast<uint16_t>(pc + 2);
    // The mask leaves ED B0-B3 and ED B8-BB, the repeating block instructions, which are two bytes
    // long.
    if (over_repeat && op == 0xED && (target_->PeekMemory(static_cast<uint16_t>(pc + 1)) & 0xF4) == 0xB0)
        shown = static_cast<uint16_t>(pc + 2);
    std::string line;
    disasm_.Disasm(&line, shown);
    Printf("%s\n", line.c_str());
    target_->ExecuteInstruction();
}

void MonitorEngine::Break() {
    BreakPoints& bp = target_->Breaks();
    if (NothingFollows()) {
        for (int i = 0; i < BreakPoints::kSlots; ++i) {
            Printf("    #%02d  ", i + 1);
            const unsigned a = bp.GetAddress(i);
            switch (bp.GetKind(i)) {
            case BreakPoints::BP_PC: Printf("PC   reach %04XH\n", a); break;
            case BreakPoints::BP_READ: Printf("READ  from %04XH\n", a); break;
            case BreakPoints::BP_WRITE: Printf("WRITE   to %04XH\n", a); break;
            case BreakPoints::BP_IN: Printf("INPUT from %02XH\n", a & 0xFF); break;
            case BreakPoints::BP_OUT: Printf("OUTPUT  to %04XH\n", a & 0xFF); break;
            default: Printf("-- なし --\n"); break;
            }
        }
        return;
    }
    // Without an action word the address is a PC breakpoint. "pc" itself also passes the test
    // below, since it carries the action class beside the register class.
    int action = KW_PC;
    if (Has(ARG_ACTION)) {
        action = static_cast<int>(arg_.value);
        Next();
    }
    long long value = 0;
    if (action != KW_CLEAR) {
        // Ports must fit a byte, while the memory and PC kinds take a full address. CLEAR takes no
        // value, so a slot number may follow it directly.
        const int needed = (action == KW_IN || action == KW_OUT) ? ARG_BYTE : ARG_ADDRESS;
        if (!Has(needed)) return ArgError();
        value = arg_.value;
        Next();
    }
    // Without "#n" the command works on the first slot. Users count from 1 to 10, the slots from 0
    // to 9.
    int number = 1;
    if (arg_.cls == ARG_COUNT) {
        if (arg_.value < 1 || arg_.value > BreakPoints::kSlots) return ArgError();
        number = static_cast<int>(arg_.value);
        Next();
    }
    // The last test before any slot changes; a refused line leaves the breakpoints as they were.
    if (!NothingFollows()) return ArgError();
    const int slot = number - 1;
    if (action == KW_CLEAR) {
        bp.SetKind(slot, BreakPoints::BP_NONE);
        Printf("ブレークポイント #%02d を消去します。\n", number);
        return;
    }
    // Keeps the low 16 bits, so an address of -1 means FFFFH.
    const unsigned address = static_cast<unsigned>(value) & 0xFFFF;
    int kind = BreakPoints::BP_PC;
    switch (action) {
    case KW_READ: kind = BreakPoints::BP_READ; break;
    case KW_WRITE: kind = BreakPoints::BP_WRITE; break;
    case KW_IN: kind = BreakPoints::BP_IN; break;
    case KW_OUT: kind = BreakPoints::BP_OUT; break;
    default: break;
    }
    bp.SetKind(slot, kind);
    bp.SetAddress(slot, static_cast<uint16_t>(address));
    Printf("ブレークポイント #%02d を設定します。[ ", number);
    switch (kind) {
    case BreakPoints::BP_READ: Printf("READ : %04XH", address); break;
    case BreakPoints::BP_WRITE: Printf("WRITE : %04XH", address); break;
    case BreakPoints::BP_IN: Printf("IN : %02XH", address & 0xFF); break;
    case BreakPoints::BP_OUT: Printf("OUT : %02XH", address & 0xFF); break;
    default: Printf("PC : %04XH", address); break;
    }
    Printf(" ]\n");
}

void MonitorEngine::Read() {
    if (!Has(ARG_ADDRESS)) return ArgError();
    const uint16_t address = static_cast<uint16_t>(arg_.value);
    Next();
    if (!NothingFollows()) return ArgError();
    Printf("READ memory [ %04XH ] -> ", address);
    PrintByteTail(target_->PeekMemory(address));
}

void MonitorEngine::Write() {
    if (!Has(ARG_ADDRESS)) return ArgError();
    const uint16_t address = static_cast<uint16_t>(arg_.value);
    Next();
    if (!Has(ARG_NUMBER)) return ArgError();
    // Any number is accepted and cut to its low byte: 0x1FF writes FFH.
    const uint8_t data = static_cast<uint8_t>(arg_.value);
    Next();
    if (!NothingFollows()) return ArgError();
    target_->PokeMemory(address, data);
    Printf("WRITE memory [ %04XH ] <- ", address);
    PrintByteTail(data);
}

void MonitorEngine::Fill() {
    if (!Has(ARG_ADDRESS)) return ArgError();
    Job job;
    job.kind = Job::Fill;
    job.start = static_cast<uint16_t>(arg_.value);
    Next();
    // Turns the end argument into a byte count in job.remaining. A false result ends the command
    // here with no further message.
    if (!ReadRangeEnd(job.start, &job.remaining)) return;
    if (!Has(ARG_NUMBER)) return ArgError();
    job.value = static_cast<uint8_t>(arg_.value);
    Next();
    if (!NothingFollows()) return ArgError();
    // An empty range starts no job and is not an error.
    if (job.remaining > 0) StartJob(job);
}

void MonitorEngine::Move() {
    if (!Has(ARG_ADDRESS)) return ArgError();
    Job job;
    job.kind = Job::Move;
    job.start = static_cast<uint16_t>(arg_.value);
    Next();
    if (!ReadRangeEnd(job.start, &job.remaining)) return;
    if (!Has(ARG_ADDRESS)) return ArgError();
    job.target = static_cast<uint16_t>(arg_.value);
    Next();
    if (!NothingFollows()) return ArgError();
    // The distance is taken modulo 64K, so a target below the start becomes a large number: from
    // 1000H to 0FFCH it is FFFCH.
    const long long offset = static_cast<uint16_t>(job.target - job.start);
    // When the target lies inside the source range, a forward copy would overwrite bytes not yet
    // read. Moving 16 bytes from 1000H to 1004H gives offset 4, below 16, so the copy runs
    // backward. With offset FFFCH, forward order is right.
    job.backward = offset > 0 && offset < job.remaining;
    if (job.remaining > 0) StartJob(job);
}

// The value is a byte, bytes joined by commas (3E,0x41) or a text in double quotes ("ABC").
void MonitorEngine::Search() {
    Job job;
    job.kind = Job::Search;
    job.start = 0;
    job.remaining = kAddressSpace;
    if (NothingFollows()) {
        // Without arguments the previous pattern is searched again, over the whole address space;
        // with no earlier search there is nothing to repeat.
        if (search_pattern_.empty()) return ArgError();
    } else {
        std::vector<uint8_t> pattern;
        // A reference into the current argument, so the pattern must be complete before Next()
        // moves on.
        const std::string& text = arg_.text;
        // Three characters are the least that hold a text, so a pair of quotes with nothing
        // between them is not taken as one.
        if (text.size() >= 3 && text.front() == '"' && text.back() == '"') {
            pattern.assign(text.begin() + 1, text.end() - 1);
        } else if (text.find(',') != std::string::npos) {
            size_t pos = 0;
            // "<=" lets the loop see an empty piece after a trailing comma, which ParseNumber
            // refuses: "1," is an error. Without a trailing comma, pos ends at size + 1 and the
            // loop stops.
            while (pos <= text.size()) {
                const size_t comma = std::min(text.find(',', pos), text.size());
                long long v = 0;
                // Each piece must be a number of the byte class. "0x3E,65" gives the bytes 3EH
                // 41H, and -1 gives FFH.
                if (!ParseNumber(std::string_view(text).substr(pos, comma - pos), &v) || !(NumberClass(v) & ARG_BYTE))
                    return ArgError();
                pattern.push_back(static_cast<uint8_t>(v));
                pos = comma + 1;
            }
        } else if (Has(ARG_BYTE)) {
            pattern.push_back(static_cast<uint8_t>(arg_.value));
        } else {
            return ArgError();
        }
        Next();
        if (!NothingFollows()) {
            if (!Has(ARG_ADDRESS)) return ArgError();
            job.start = static_cast<uint16_t>(arg_.value);
            Next();
            if (!ReadRangeEnd(job.start, &job.remaining)) return;
        }
        if (!NothingFollows()) return ArgError();
        // Stored once the whole line has proved valid, so a mistyped search keeps the earlier
        // pattern for repeating.
        search_pattern_ = pattern;
    }
    // No job runs for an empty range, so the result line of zero hits is printed here.
    if (job.remaining <= 0) {
        Printf("%lld 件見つかりました\n", 0LL);
        return;
    }
    StartJob(job);
}

void MonitorEngine::Out() {
    if (!Has(ARG_BYTE)) return ArgError();
    const uint8_t port = static_cast<uint8_t>(arg_.value);
    Next();
    if (!Has(ARG_NUMBER)) return ArgError();
    // The port had to be of the byte class, but the data may be any number and keeps its low byte.
    const uint8_t data = static_cast<uint8_t>(arg_.value);
    Next();
    if (!NothingFollows()) return ArgError();
    target_->OutPort(port, data);
    Printf("OUT port [ %02XH ] <- ", port);
    PrintByteTail(data);
}

// loadmem <file> <start> [<end>|#<size>]: without an end the whole file is loaded.
void MonitorEngine::LoadMem() {
    if (NothingFollows()) return ArgError();
    // Copied because Next() replaces the argument, while the messages below still need the path.
    const std::string path = arg_.text;
    Next();
    if (!Has(ARG_ADDRESS)) return ArgError();
    const uint16_t start = static_cast<uint16_t>(arg_.value);
    Next();
    // Stays -1 when no range is given; the file's size then takes its place.
    long long count = -1;
    if (!NothingFollows() && !ReadRangeEnd(start, &count)) return;
    if (!NothingFollows()) return ArgError();
    std::string data;
    // The 16 MiB limit is on the file, not on the load: with a range given, a larger file than the
    // range is fine and its first count bytes are used.
    const FileReadStatus status = ReadRegularFile(ToHostEncoding(path), 16 * 1024 * 1024, data);
    if (status != FileReadStatus::Ok)
        return ErrorPrintf("ファイルを読込めません : %s (%s)\n", path.c_str(), FileReadStatusText(status));
    if (count == -1) {
        if (data.empty()) return ErrorPrintf("サイズが正しくありません\n");
        count = static_cast<long long>(data.size());
    }
    if (count <= 0) return ErrorPrintf("サイズが正しくありません\n");
    // A file shorter than the range is refused instead of being loaded in part.
    if (static_cast<size_t>(count) > data.size())
        return ErrorPrintf("ファイルが短すぎます : %s (%zu バイト)\n", path.c_str(), data.size());
    // FF00H plus 100H bytes is 10000H and still fits; one byte more is refused. This is the last
    // test before the first poke, so a refused load leaves memory unchanged.
    if (start + count > kAddressSpace) return ErrorPrintf("アドレス FFFFH を越えます\n");
    for (long long i = 0; i < count; ++i)
        target_->PokeMemory(static_cast<uint16_t>(start + i), static_cast<uint8_t>(data[static_cast<size_t>(i)]));
    Printf("LOAD %s -> %04XH-%04XH (%lld バイト)\n", path.c_str(), start, static_cast<unsigned>(start + count - 1),
           count);
}

void MonitorEngine::SaveMem() {
    if (NothingFollows()) return ArgError();
    const std::string path = arg_.text;
    Next();
    if (!Has(ARG_ADDRESS)) return ArgError();
    const uint16_t start = static_cast<uint16_t>(arg_.value);
    Next();
    long long count = 0;
    // Unlike loading, saving has no file size to fall back on, so the range is always read.
    if (!ReadRangeEnd(start, &count)) return;
    if (!NothingFollows()) return ArgError();
    if (count <= 0) return ErrorPrintf("サイズが正しくありません\n");
    if (start + count > kAddressSpace) return ErrorPrintf("アドレス FFFFH を越えます\n");
    // Memory is gathered completely before the file is touched.
    std::string data(static_cast<size_t>(count), '\0');
    for (long long i = 0; i < count; ++i)
        data[static_cast<size_t>(i)] = static_cast<char>(target_->PeekMemory(static_cast<uint16_t>(start + i)));
    if (!WriteFileAtomically(ToHostEncoding(path), data))
        return ErrorPrintf("ファイルに書込めません : %s\n", path.c_str());
    Printf("SAVE %04XH-%04XH -> %s (%lld バイト)\n", start, static_cast<unsigned>(start + count - 1), path.c_str(),
           count);
}

void MonitorEngine::Reset() {
    if (!NothingFollows()) return ArgError();
    target_->ResetMachine();
}

void MonitorEngine::Reg() {
    if (NothingFollows()) {
        Printf("reg %s <- %04X\n", "", 0u);
        return;
    }
    if (!Has(ARG_REGISTER)) return ArgError();
    const int reg = static_cast<int>(arg_.value);
    Next();
    if (!Has(ARG_NUMBER)) return ArgError();
    const long long number = arg_.value;
    Next();
    if (!NothingFollows()) return ArgError();
    // Printed in place of value; the 8-bit and flag registers below set both, so the message shows
    // what was stored.
    long long shown = number;
    int value = static_cast<int>(number & 0xFFFF);
    switch (reg) {
    case MR_I:
    case MR_R: shown = value = static_cast<int>(number & 0xFF); break;
    case MR_IFF:
    // Any nonzero number, negative ones included, becomes 1.
    case MR_HALT: shown = value = number != 0; break;
    // The interrupt mode is held within 0 to 2 rather than refused: 5 becomes 2 and -1 becomes 0.
    case MR_IM: shown = value = number > 2 ? 2 : number < 0 ? 0 : static_cast<int>(number); break;
    default: break;
    }
    // The cast relies on the register values in kKeywords matching the numbering of
    // MonitorRegister.
    target_->SetRegister(static_cast<MonitorRegister>(reg), value);
    Printf("reg %s <- %04X\n", RegisterName(reg), static_cast<unsigned>(shown));
}

void MonitorEngine::Disasm() {
    const int pc = target_->GetRegister(MR_PC) & 0xFFFF;
    // A listing without an address goes on where the last one ended; a negative listing_end_ means
    // there is no such place, and it starts at PC.
    int start = listing_end_ >= 0 ? listing_end_ : pc;
    long long count = 16;
    if (Has(ARG_ADDRESS)) {
        // Here -1 means the current PC, not FFFFH as in the other commands. Other values keep
        // their low 16 bits.
        start = arg_.value == -1 ? pc : static_cast<int>(arg_.value & 0xFFFF);
        Next();
    }
    if (arg_.cls == ARG_COUNT) {
        count = arg_.value;
        Next();
    }
    if (!NothingFollows()) return ArgError();
    // The job is given just its kind and line count, so the start address travels in listing_end_
    // and must be set before StartJob.
    listing_end_ = start;
    Job job;
    job.kind = Job::Listing;
    job.remaining = count;
    StartJob(job);
}

void MonitorEngine::LoadSymbols() {
    if (NothingFollows()) return ArgError();
    const std::string path = arg_.text;
    Next();
    if (!NothingFollows()) return ArgError();
    std::string error;
    // Taken before loading so that the message can tell how much the table grew, not its total
    // size.
    const size_t before = symbols_.Size();
    if (!symbols_.LoadFile(path, &error)) return ErrorPrintf("%s\n", error.c_str());
    Printf("SYMBOLS %s : %zu\n", path.c_str(), symbols_.Size() - before);
}
