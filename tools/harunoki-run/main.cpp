// harunoki-run: builds the machine of a model through the emulation layer, without
// window, sound device or pacing, and runs it for a number of frames as fast as it can.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "debugger/breakpoints.h"
#include "disk/dsk6.h"
#include "disk/newdisk.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/scr6.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "peripherals/pio6.h"
#include "sound/snd6.h"
#include "tape/cmtl.h"
#include "video/pngio.h"
#include "debugwin/wndmem.h"
#include "debugwin/wndreg.h"
#include "video/vsurface.h"
#include "video/wndstat.h"
#include "video/jfont.h"
#include "video/zcons.h"

#include "debugrun.h"
#include "scratch_folder.h"
#include "tapeconvert.h"

namespace {

// The command line as Parse leaves it. For a file or folder name an empty string means that the
// option was not given, and main tests for that before it acts; -1, or 0 for avi_depth, says the
// same for numbers. Whether a file exists is not checked here; it shows later, when main uses the
// name.
struct Options {
    int model = 60;
    std::string rom_dir;
    bool check_crc = true;
    // -1 marks the option as missing, which Parse refuses. 0 is accepted and leaves the machine as
    // it was set up, for a memory dump or a saved state. main also sets it to 0 once a monitor
    // script has run the frames.
    long frames = -1;
    std::string snapshot;
    std::string dump_memory;
    std::string type_text;  // machine codes, escapes already resolved
    // Tells --type "" from no --type at all, since type_text is empty in both cases.
    bool have_type_text = false;
    std::string type_file;
    std::string wav;
    std::string printer;
    std::string tape;       // mounted before the first frame
    std::string save_tape;  // the "save" setting
    bool boost = false;     // BoostUp
    std::string window_snapshot;  // the whole window: picture and status bar, or the debugger
    bool debug_windows = false;   // monitor mode after the last frame, windows printed
    bool no_status_bar = false;
    bool status_text = false;  // the status bar's rows printed after the last frame
    std::string font_dir;  // fontz12.png and fonth12.png for the window's text
    std::string avi;        // captures every frame
    int avi_depth = 0;      // the screen depth while capturing (0: the runner's 8 bits)
    int avi_rle = -1;       // "AviRle" (-1: the setting's default)
    std::string wave_dir;   // the "WavePath" setting (speech phrase files)
    std::vector<LoadRequest> loads;  // --load FILE@ADDR, in the order given
    // -1 keeps the PC the machine or a loaded state has; 0 is a valid address.
    long exec = -1;                  // --exec ADDR
    std::string monitor;             // --monitor FILE ("-": standard input)
    std::string symbols;             // --symbols FILE
    std::string load_state;     // loaded before the first frame, into a machine of its model
    std::string save_state;     // written after the last frame
    std::string record_replay;  // recorded from the first frame to the last
    std::string play_replay;    // its state loaded, then played from the first frame
    // Drives 1, 2, ... in order; a new disk is created before it is mounted.
    struct Disk {
        std::string path;
        bool create = false;
    };
    std::vector<Disk> disks;
    std::string disk_format = "1d";
    bool disk_readonly = false;
};

// Appends the low bytes of v, lowest first, whatever the byte order of the host: 44100 (AC44H) in
// 4 bytes gives 44 AC 00 00.
void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes bytes to path; false, with errno telling why, when any of them did not reach the
// file (a full disk shows only at the flush or the close).
bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    int err = 0;
    // The first failure is kept in err because the fclose below may change errno. EIO is used when
    // the library reported a failure without setting errno, so that err cannot be 0 after one.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) err = errno ? errno : EIO;
    // The file is closed after a failed write too, or the handle would leak; !err keeps a close
    // failure from replacing the earlier reason.
    if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    // Set last, because callers read errno after the return; success leaves it 0.
    errno = err;
    return err == 0;
}

// err is an errno value; 0 means that no system call gave a reason, and the message then ends at
// the path. Callers clear errno before the attempt, so that an old value is not printed as the
// cause.
void ReportWriteFailure(const std::string& path, int err) {
    if (err)
        std::fprintf(stderr, "harunoki-run: cannot write %s: %s\n", path.c_str(), std::strerror(err));
    else
        std::fprintf(stderr, "harunoki-run: cannot write %s\n", path.c_str());
}

// A 16-bit mono PCM WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out the 8 bytes of its own tag and length, so the 44-byte header counts
    // as 36: 1000 samples make 2000 data bytes, a RIFF size of 2036 and a file of 2044 bytes.
    // Without samples the file is the header alone.
    PutLE(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, static_cast<uint32_t>(rate), 4);
    // Bytes per second at 2 bytes a sample; the next two fields are the bytes per sample and the
    // bits per sample.
    PutLE(out, static_cast<uint32_t>(rate) * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, data_bytes, 4);
    out.reserve(out.size() + data_bytes);
    // A negative sample keeps its two's complement bits: -2 becomes FFFEH and is stored as FE FF.
    for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
    return WriteBytes(path, out);
}

// "\r" is RETURN, "\n" a line feed (which waits for the cassette relay), "\xHH" the code
// HH, "\\" a backslash.
std::string ResolveEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        // i is at the 'x', so i + 2 is the second digit and must lie inside the text. "\x41" gives
        // the code 41H; "\x4" or "\xZZ" fails the test and falls to the last line of the loop,
        // which yields the 'x' and leaves the rest as ordinary text. The casts are needed because
        // isxdigit does not accept negative char values.
        if (next == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Moves to the second digit; the loop's ++i then steps past it.
            i += 2;
            continue;
        }
        // An unknown escape yields the character itself, which also turns "\\" into one backslash.
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

// Help that was asked for goes to stdout, where it can be piped; after a bad command line the
// default, stderr, keeps it out of the run's output.
void Usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: harunoki-run --model 60|62|66 --rom-dir DIR [--no-crc] --frames N\n"
                 "                    [--snapshot FILE.png] [--dump-memory FILE]\n"
                 "                    [--type TEXT] [--type-file FILE] [--wav FILE.wav]\n"
                 "                    [--printer FILE] [--tape FILE] [--save-tape FILE] [--boost]\n"
                 "                    [--window-snapshot FILE.png] [--debug-windows] [--no-status-bar]\n"
                 "                    [--status-text] [--font-dir DIR]\n"
                 "                    [--avi FILE.avi [--avi-depth 8|16|24] [--avi-rle on|off]]\n"
                 "                    [--wave-dir DIR]\n"
                 "                    [--load FILE@ADDR]... [--exec ADDR] [--symbols FILE]\n"
                 "                    [--monitor FILE|-]\n"
                 "                    [--load-state FILE.dds] [--save-state FILE.dds]\n"
                 "                    [--record-replay FILE.ddr] [--play-replay FILE.ddr]\n"
                 "                    [--disk FILE]... [--new-disk FILE [--disk-format 1d|1dd]]\n"
                 "                    [--disk-readonly]\n"
                 "       harunoki-run --tape-to-p6t IN.wav OUT.p6t\n"
                 "       harunoki-run --p6t-to-wav IN.p6t OUT.wav\n"
                 "       harunoki-run --help | --version\n"
                 "  --type types TEXT into the machine (\\r is RETURN, \\xHH a code); --type-file types a\n"
                 "  Shift-JIS text file, as the menu's auto-typing does. --wav writes every sample\n"
                 "  the mixer produced; --printer appends the printer output to FILE. --tape mounts a\n"
                 "  tape image or WAV recording before the first frame; --save-tape names the file CSAVE\n"
                 "  writes (later saves of the run go to FILE-2, FILE-3, ...); --boost switches BoostUp\n"
                 "  on.\n"
                 "  --window-snapshot writes the whole window after the last frame: the picture with\n"
                 "  the status bar (none with --no-status-bar), or with --debug-windows the debugger's\n"
                 "  layout; --debug-windows enters monitor mode after the last frame and prints the\n"
                 "  register and memory windows on standard output; --status-text prints the status\n"
                 "  bar's rows there. --font-dir loads the console fonts\n"
                 "  fontz12.png and fonth12.png from DIR (without it the window's text stays blank).\n"
                 "  --avi captures every frame of the run with its sound into an AVI file, at the\n"
                 "  screen depth --avi-depth (8 unless given; it also sets the snapshot's depth) and,\n"
                 "  for 8 bits, RLE-compressed unless --avi-rle off.\n"
                 "  --wave-dir names the folder of the speech phrase files f40.wav to f44.wav.\n"
                 "  --load places a binary at ADDR (hexadecimal, 0x optional) before the first frame;\n"
                 "  --exec starts the CPU at ADDR. --monitor runs the monitor commands of FILE, one a\n"
                 "  line, after the frames (or at the first breakpoint hit when its first lines set\n"
                 "  breakpoints and go) and prints the console to standard output; --symbols reads\n"
                 "  NAME EQU value lines for the disassembler and the monitor.\n"
                 "  --load-state loads a save state before the first frame (the machine is built for\n"
                 "  the file's model, --model is then not needed); --save-state saves one after the last\n"
                 "  frame. --record-replay saves the state into FILE and records the keyboard from the\n"
                 "  first frame to the last; --play-replay loads a replay's state and plays it back.\n"
                 "  --tape-to-p6t decodes a cassette recording into a tape image and reports doubtful\n"
                 "  bytes; --p6t-to-wav records a P6T or raw tape image as a WAV a machine can load.\n"
                 "  --disk mounts a D88 image in the next drive (drive 1 first, up to 4; the machine gets\n"
                 "  at least that many drives); --new-disk first creates a blank, formatted image there\n"
                 "  (1d: 40 tracks x 16 sectors x 256 bytes, single-sided; 1dd: 80 tracks) and never\n"
                 "  replaces a file; --disk-readonly mounts every disk write-protected.\n");
}

// The whole text must be a decimal number from min to max: *end refuses "12x" and *text an empty
// argument. A number too large for long comes back from strtol as its limit, which the range check
// refuses for the ranges used here. out is written only on success.
bool ParseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    out = v;
    return true;
}

// A branch tests the option's name first and then, through &&, takes and checks its value. A
// missing value, or one refused in the condition, makes the branch false, and the chain ends in
// "bad argument" with the option's name, as a was copied before i moved on. A repeated option
// replaces the earlier value, except for --load and the disks, which add up.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so that the loop does not read it as an
        // option: --type --boost types the text "--boost".
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        // The list of models decides, not ParseInt's range: 61 is within 0 to 99 and still
        // refused.
        if (a == "--model" && value(v) && ParseInt(v, 0, 99, n) && (n == 60 || n == 62 || n == 66)) {
            o.model = static_cast<int>(n);
        } else if (a == "--rom-dir" && value(v)) {
            o.rom_dir = v;
        } else if (a == "--no-crc") {
            o.check_crc = false;
        } else if (a == "--frames" && value(v) && ParseInt(v, 0, 100000000, n)) {
            o.frames = n;
        } else if (a == "--snapshot" && value(v)) {
            o.snapshot = v;
        } else if (a == "--dump-memory" && value(v)) {
            o.dump_memory = v;
        } else if (a == "--type" && value(v)) {
            o.type_text = ResolveEscapes(v);
            o.have_type_text = true;
        } else if (a == "--type-file" && value(v)) {
            o.type_file = v;
        } else if (a == "--wav" && value(v)) {
            o.wav = v;
        } else if (a == "--printer" && value(v)) {
            o.printer = v;
        } else if (a == "--tape" && value(v)) {
            o.tape = v;
        } else if (a == "--save-tape" && value(v)) {
            o.save_tape = v;
        } else if (a == "--load-state" && value(v)) {
            o.load_state = v;
        } else if (a == "--save-state" && value(v)) {
            o.save_state = v;
        } else if (a == "--record-replay" && value(v)) {
            o.record_replay = v;
        } else if (a == "--play-replay" && value(v)) {
            o.play_replay = v;
        } else if (a == "--boost") {
            o.boost = true;
        } else if (a == "--window-snapshot" && value(v)) {
            o.window_snapshot = v;
        } else if (a == "--debug-windows") {
            o.debug_windows = true;
        } else if (a == "--no-status-bar") {
            o.no_status_bar = true;
        } else if (a == "--status-text") {
            o.status_text = true;
        } else if (a == "--font-dir" && value(v)) {
            // An empty name is refused, because an empty avi means "no capture" to the rest of the
            // program.
            o.font_dir = v;
        } else if (a == "--avi" && value(v) && *v) {
            o.avi = v;
        } else if (a == "--avi-depth" && value(v) && ParseInt(v, 8, 24, n) && (n == 8 || n == 16 || n == 24)) {
            o.avi_depth = static_cast<int>(n);
        } else if (a == "--avi-rle" && value(v) && (std::strcmp(v, "on") == 0 || std::strcmp(v, "off") == 0)) {
            // Becomes 1 or 0; -1 remains for "not given", so that "off" can be told from it.
            o.avi_rle = std::strcmp(v, "on") == 0;
        } else if (a == "--wave-dir" && value(v)) {
            o.wave_dir = v;
        } else if (a == "--load" && value(v)) {
            LoadRequest load;
            if (!ParseLoadRequest(v, &load)) {
                std::fprintf(stderr, "harunoki-run: --load wants FILE@ADDR with ADDR in hexadecimal: %s\n", v);
                return false;
            }
            o.loads.push_back(load);
        } else if (a == "--exec" && value(v)) {
            long address = 0;
            if (!ParseHexAddress(v, &address)) {
                std::fprintf(stderr, "harunoki-run: --exec wants an address in hexadecimal: %s\n", v);
                return false;
            }
            o.exec = address;
        } else if (a == "--monitor" && value(v)) {
            o.monitor = v;
        } else if (a == "--symbols" && value(v)) {
            o.symbols = v;
        } else if ((a == "--disk" || a == "--new-disk") && value(v)) {
            // The place in the list is the drive: the first entry goes into drive 1, whichever of
            // the two options named it.
            o.disks.push_back({v, a == "--new-disk"});
        } else if (a == "--disk-format" && value(v) && FindDiskFormat(v)) {
            // FindDiskFormat knew the name, which main relies on when it dereferences the result
            // of the same lookup. The format holds for new disks named before it as well, since
            // they are created after parsing.
            o.disk_format = v;
        } else if (a == "--disk-readonly") {
            o.disk_readonly = true;
        } else {
            std::fprintf(stderr, "harunoki-run: bad argument: %s\n", a.c_str());
            return false;
        }
    }
    // The checks across options wait for the end of the loop, as options may come in any order.
    // avi_rle >= 0 catches "off" as well as "on".
    if (o.avi.empty() && (o.avi_depth || o.avi_rle >= 0)) {
        std::fprintf(stderr, "harunoki-run: --avi-depth and --avi-rle go with --avi\n");
        return false;
    }
    if (o.disks.size() > static_cast<size_t>(DSK6::kMaxDrives)) {
        std::fprintf(stderr, "harunoki-run: at most %d disks\n", DSK6::kMaxDrives);
        return false;
    }
    if (o.rom_dir.empty() || o.frames < 0) {
        std::fprintf(stderr, "harunoki-run: --rom-dir and --frames are needed\n");
        return false;
    }
    if (!o.load_state.empty() && !o.play_replay.empty()) {
        std::fprintf(stderr, "harunoki-run: --load-state and --play-replay both name the starting state\n");
        return false;
    }
    return true;
}

// A window's text rows, bytes outside printable ASCII as '.'.
void PrintWindow(const char* title, const ZCons& window) {
    std::printf("[%s]\n", title);
    for (int r = 0; r < window.Rows(); ++r) {
        // Bytes from 80H up become '.' whether char is signed (they are then below 20H) or
        // unsigned (above 7EH). Trailing spaces are dropped, but a blank row still prints its
        // line, so the rows keep their places.
        std::string row = window.RowText(r);
        for (char& c : row)
            if (c < 0x20 || c > 0x7E) c = '.';
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::printf("%s\n", row.c_str());
    }
}

// Monitor mode after the run: the debugger's layout drawn once, its windows printed.
void ShowDebugWindows(EL6& el, CFG6& cfg) {
    // The mode is set before the resize, so that the screen is laid out for the debugger.
    cfg.SetMonitorMode(true);
    el.Screen()->ResizeScreen();
    // DrawFrame is repeated until it returns true; the windows' text is read after that.
    while (!el.DrawFrame()) {
    }
    PrintWindow("REGISTER", *el.RegisterWindow());
    PrintWindow("MEMORY", *el.MemoryWindow());
}

bool DumpMemory(VM6* vm, const std::string& path) {
    std::string bytes(0x10000, '\0');
    // a is an int because a 16-bit counter would wrap from FFFFH to 0 and the loop would not end.
    // The byte at address A lands at offset A of a 65536-byte file.
    for (int a = 0; a < 0x10000; ++a) bytes[a] = static_cast<char>(vm->mem->Read(static_cast<WORD>(a)));
    return WriteBytes(path, bytes);
}

}  // namespace

// Returns 2 for a bad command line and 1 for a failure. A failure during the set-up or in the
// monitor script ends the run at once. After the frames a failure sets status and the work goes
// on, so that one file that cannot be written does not cost the other results.
int main(int argc, char** argv) {
    // Looked for before Parse, anywhere in the line, so that they work without --rom-dir and
    // --frames.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("harunoki-run %s\n", HARUNOKI_VERSION);
            return 0;
        }
    }
    // The conversions need no machine or ROM, so they branch off before Parse. They count only as
    // the first argument and take exactly two file names, which makes argc 4.
    if (argc >= 2 && (std::strcmp(argv[1], "--tape-to-p6t") == 0 || std::strcmp(argv[1], "--p6t-to-wav") == 0)) {
        if (argc != 4) {
            Usage();
            return 2;
        }
        // The character after "--" tells the two apart: 't' in --tape-to-p6t, 'p' in --p6t-to-wav.
        return argv[1][2] == 't' ? ConvertTapeToP6T(argv[2], argv[3]) : ConvertP6TToWav(argv[2], argv[3]);
    }
    Options o;
    if (!Parse(argc, argv, o)) {
        Usage();
        return 2;
    }
    // The settings live in a folder of their own, removed at the end, so that a run never
    // touches the user's files.
    ScratchFolder scratch("harunoki-run");
    // scratch is declared before cfg and el, so it is destroyed after them and the folder outlasts
    // both. Keep that order.
    if (scratch.path().empty()) {
        std::fprintf(stderr, "harunoki-run: cannot create a temporary folder\n");
        return 1;
    }
    SetApplicationFolder(scratch.path());
    CFG6 cfg;
    if (!cfg.Init()) {
        std::fprintf(stderr, "harunoki-run: %s\n", Error::GetErrorText());
        return 1;
    }
    cfg.SetModel(o.model);
    cfg.SetRomPath(o.rom_dir);
    cfg.SetCheckCRC(o.check_crc);
    cfg.SetSaveQuit(false);
    cfg.SetScrBpp(8);  // snapshots are palette images of the default layout
    if (!o.printer.empty()) cfg.SetPrinterFile(o.printer);
    cfg.SetTapeFile(o.tape);
    if (!o.save_tape.empty()) cfg.SetSaveFile(o.save_tape);
    if (o.boost) cfg.SetBoostUp(true);
    if (o.no_status_bar) cfg.SetDispStatus(false);
    // Comes after the 8-bit default above and replaces it, for the snapshots too.
    if (o.avi_depth) cfg.SetScrBpp(o.avi_depth);
    if (o.avi_rle >= 0) cfg.SetAviRle(o.avi_rle == 1);
    if (!o.wave_dir.empty()) cfg.SetWavePath(o.wave_dir);

    if (!o.font_dir.empty()) {
        const std::string base = o.font_dir + "/";
        JFont::OpenFont(base + "fontz12.png", base + "fonth12.png");
    }
    // A state decides the model the machine is built for.
    const std::string& state_file = !o.load_state.empty() ? o.load_state : o.play_replay;
    if (!state_file.empty()) {
        // 0 means that the file could not be read as a state. Otherwise its model replaces
        // --model, which has to happen before el.Init builds the machine from cfg.
        const int model = EL6::ReadStateModel(state_file);
        if (model == 0) {
            std::fprintf(stderr, "harunoki-run: %s: %s\n", state_file.c_str(), Error::GetErrorText());
            return 1;
        }
        cfg.SetModel(model);
    }
    // The number of drives is raised if needed and not lowered: three disks with a setting of 2
    // give 3 drives, one disk leaves it at 2.
    if (!o.disks.empty() && cfg.GetFddNum() < static_cast<int>(o.disks.size()))
        cfg.SetFddNum(static_cast<int>(o.disks.size()));
    for (const Options::Disk& d : o.disks) {
        std::string why;
        // New images are made before the machine exists, so that the mounting loop below treats
        // them like any other. The dereference holds because Parse stores only names that
        // FindDiskFormat knows.
        if (d.create && !CreateBlankDisk(d.path, *FindDiskFormat(o.disk_format), &why)) {
            std::fprintf(stderr, "harunoki-run: cannot create %s: %s\n", d.path.c_str(), why.c_str());
            return 1;
        }
    }

    // el is given the host's address, so the host is declared first and destroyed last.
    HeadlessHost host;
    EL6 el(&host);
    if (!el.Init(&cfg)) {
        std::fprintf(stderr, "harunoki-run: %s\n", Error::GetErrorMessage().c_str());
        return 1;
    }
    // el.Init can succeed although the tape did not mount, so the tape is asked for separately.
    if (!o.tape.empty() && !el.Machine()->cmtl->IsMounted()) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.tape.c_str(), Error::ErrorText(Error::ErrTapeMount));
        return 1;
    }

    // MountDisk counts drives from 0: entry 0 is drive 1.
    for (size_t i = 0; i < o.disks.size(); ++i) {
        if (!el.MountDisk(static_cast<int>(i), o.disks[i].path, o.disk_readonly)) {
            std::fprintf(stderr, "harunoki-run: %s\n", Error::GetErrorMessage().c_str());
            return 1;
        }
    }
    // Follows the disks, so the state is loaded into a machine that has them mounted.
    if (!state_file.empty() && !el.DokoLoad(state_file)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", state_file.c_str(), Error::GetErrorMessage().c_str());
        return 1;
    }
    // The replay's own state was loaded just above, as state_file names the replay; playing it
    // from another state would not repeat the recorded run.
    if (!o.play_replay.empty() && !el.StartReplay(o.play_replay)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.play_replay.c_str(), Error::GetErrorText());
        return 1;
    }
    // Started after the state is loaded, so that the recording begins from it and not from a fresh
    // machine.
    if (!o.record_replay.empty() && !el.StartRecording(o.record_replay)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.record_replay.c_str(), Error::GetErrorText());
        return 1;
    }

    // The text goes over with its length, because "\x00" can put a zero byte into it.
    if (o.have_type_text &&
        !el.StartAutoType(reinterpret_cast<const uint8_t*>(o.type_text.data()), static_cast<int>(o.type_text.size()))) {
        std::fprintf(stderr, "harunoki-run: %s\n", Error::ErrorText(Error::ErrUnknown));
        return 1;
    }
    if (!o.type_file.empty() && !el.StartAutoTypeFile(o.type_file)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.type_file.c_str(), Error::ErrorText(Error::ErrUnknown));
        return 1;
    }

    // Tests reach the OpenDML parts of a capture without writing gigabytes.
    if (const char* part = std::getenv("HARUNOKI_TEST_AVI_PART_SIZE"))
        el.SetCaptureSizeLimit(std::strtoull(part, nullptr, 10));
    // Cleared so that a capture that fails without a system error is not reported with an old
    // reason.
    errno = 0;
    if (!o.avi.empty() && !el.StartVideoCapture(o.avi)) {
        ReportWriteFailure(o.avi, errno);
        return 1;
    }
    // Follows the state, which would otherwise overwrite the binaries. They go in as given, so
    // where two overlap the later one stays.
    for (const LoadRequest& load : o.loads) {
        std::string error;
        if (!LoadBinary(el.Machine(), load, &error)) {
            std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
            return 1;
        }
    }
    // The registers are read first and written back with a new PC, so the others keep their
    // values.
    if (o.exec >= 0) {
        cZ80::Register r;
        el.Machine()->cpu->GetRegister(&r);
        r.PC = static_cast<WORD>(o.exec);
        el.Machine()->cpu->SetRegister(r);
    }

    const auto start = std::chrono::steady_clock::now();
    int64_t clocks = 0;
    // --symbols alone goes this way too, with an empty script path.
    const bool debugging = !o.monitor.empty() || !o.symbols.empty();
    if (debugging) {
        std::string error;
        if (!RunMonitorScript(el, o.monitor, o.symbols, o.frames, !o.snapshot.empty(), &error)) {
            std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
            return 1;
        }
        // Keeps the loop below from running the frames a second time. From here on frames == 0 no
        // longer means that nothing ran, which is why the snapshot test also looks at debugging.
        o.frames = 0;  // the script ran them
    }
    // Every frame is rendered; only the last is converted for the screen, when a snapshot wants it.
    std::vector<int16_t> sound;
    SND6* mixer = el.Mixer();
    for (long f = 0; f < o.frames; ++f) {
        // RunFrame returns the clocks it ran, which add up to the emulated time. With 60 frames
        // the conversion is asked for at f = 59 alone, since it costs time and a snapshot shows
        // just the last picture.
        clocks += el.RunFrame((!o.snapshot.empty() || !o.window_snapshot.empty()) && f == o.frames - 1);
        if (!o.wav.empty()) {
            // Nothing plays the mixer's ring here: take every sample it holds.
            const size_t at = sound.size();
            const int n = mixer->Count();
            // The new samples go behind the old ones: with 800 held and 735 waiting, the vector
            // grows to 1535 and Read writes from index 800.
            sound.resize(at + static_cast<size_t>(n));
            mixer->Read(sound.data() + at, n);
        }
    }
    const double host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The cast keeps the fraction that an integer division would drop: 6,000,000 clocks at a
    // master clock of 4,000,000 are 1.5 s.
    const double emulated_s = double(clocks) / el.Machine()->sche->GetMasterClock();

    int status = 0;
    if (!o.avi.empty()) {
        // A capture that stopped early (size limit, write error) says why; its file holds the
        // frames before.
        el.StopVideoCapture();
        // Empty when there is nothing to tell; otherwise the run counts as failed although the AVI
        // file stays.
        const std::string notice = el.TakeCaptureNotice();
        if (!notice.empty()) {
            std::fprintf(stderr, "harunoki-run: %s\n", notice.c_str());
            status = 1;
        }
    }
    if (!o.record_replay.empty()) el.StopRecord();
    if (!o.save_state.empty() && !el.DokoSave(o.save_state)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.save_state.c_str(), Error::GetErrorText());
        status = 1;
    }
    errno = 0;
    if (!o.dump_memory.empty() && !DumpMemory(el.Machine(), o.dump_memory)) {
        ReportWriteFailure(o.dump_memory, errno);
        status = 1;
    }
    errno = 0;
    if (!o.wav.empty() && !WriteWav(o.wav, sound, mixer->GetSampleRate())) {
        ReportWriteFailure(o.wav, errno);
        status = 1;
    }
    if (!o.snapshot.empty()) {
        const VSurface* picture = el.Screen()->GetSubBuffer();
        errno = 0;
        // Without a frame no picture was converted, so the snapshot is refused before SavePng
        // runs, and reported with 0 because no system call failed. After a script the picture is
        // there, as RunMonitorScript was told to convert it.
        if ((o.frames == 0 && !debugging) || !picture || !SavePng(o.snapshot, *picture)) {
            ReportWriteFailure(o.snapshot, (o.frames == 0 && !debugging) || !picture ? 0 : errno);
            status = 1;
        }
    }
    if (o.status_text) {
        // Brings the rows up to date before they are printed.
        el.StatusBar()->Refresh();
        PrintWindow("STATUS", *el.StatusBar());
    }
    // Has to come after the snapshot, since it changes the screen's layout, and before the window
    // snapshot, which is to show the debugger.
    if (o.debug_windows) ShowDebugWindows(el, cfg);
    if (!o.window_snapshot.empty()) {
        errno = 0;
        // The host's screen holds a picture after a frame of the loop above or after
        // ShowDebugWindows. A script leaves frames at 0, so there it takes --debug-windows.
        if ((o.frames == 0 && !o.debug_windows) || !SavePng(o.window_snapshot, host.Screen())) {
            ReportWriteFailure(o.window_snapshot, o.frames == 0 && !o.debug_windows ? 0 : errno);
            status = 1;
        }
    }
    // The device has said why on stderr already.
    if (!o.printer.empty() && el.Machine()->pio->WriteFailed()) {
        std::fprintf(stderr, "harunoki-run: printer output lost: %s\n", o.printer.c_str());
        status = 1;
    }
    if (el.Machine()->disk->WriteFailed()) {
        std::fprintf(stderr, "harunoki-run: a write to a disk image failed; the image may be incomplete\n");
        status = 1;
    }
    // With a monitor script standard output is the console's text alone.
    if (debugging) return status;
    // The guard avoids a division by zero when the clock saw no time pass. 10 s emulated in 0.5 s
    // print as 20.00x.
    std::printf("harunoki-run: %ld frames, %.2f s emulated in %.2f s = %.2fx real time\n", o.frames, emulated_s, host_s,
                host_s > 0 ? emulated_s / host_s : 0.0);
    return status;
}
