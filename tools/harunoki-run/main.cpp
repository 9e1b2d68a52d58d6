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
#include "video/vsurface.h"

#include "scratch_folder.h"
#include "tapeconvert.h"

namespace {

struct Options {
    int model = 60;
    std::string rom_dir;
    bool check_crc = true;
    long frames = -1;
    std::string snapshot;
    std::string dump_memory;
    std::string type_text;  // machine codes, escapes already resolved
    bool have_type_text = false;
    std::string type_file;
    std::string wav;
    std::string printer;
    std::string tape;       // mounted before the first frame
    std::string save_tape;  // the "save" setting
    bool boost = false;     // BoostUp
    // Drives 1, 2, ... in order; a new disk is created before it is mounted.
    struct Disk {
        std::string path;
        bool create = false;
    };
    std::vector<Disk> disks;
    std::string disk_format = "1d";
    bool disk_readonly = false;
};

void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes bytes to path; false, with errno telling why, when any of them did not reach the
// file (a full disk shows only at the flush or the close).
bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    int err = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    errno = err;
    return err == 0;
}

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
    PutLE(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, static_cast<uint32_t>(rate), 4);
    PutLE(out, static_cast<uint32_t>(rate) * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, data_bytes, 4);
    out.reserve(out.size() + data_bytes);
    for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
    return WriteBytes(path, out);
}

// "\r" is RETURN, "\n" a line feed (which waits for the cassette relay), "\xHH" the code
// HH, "\\" a backslash.
std::string ResolveEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        if (next == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

void Usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: harunoki-run --model 60|62|66 --rom-dir DIR [--no-crc] --frames N\n"
                 "                    [--snapshot FILE.png] [--dump-memory FILE]\n"
                 "                    [--type TEXT] [--type-file FILE] [--wav FILE.wav]\n"
                 "                    [--printer FILE] [--tape FILE] [--save-tape FILE] [--boost]\n"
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
                 "  --tape-to-p6t decodes a cassette recording into a tape image and reports doubtful\n"
                 "  bytes; --p6t-to-wav records a P6T or raw tape image as a WAV a machine can load.\n"
                 "  --disk mounts a D88 image in the next drive (drive 1 first, up to 4; the machine gets\n"
                 "  at least that many drives); --new-disk first creates a blank, formatted image there\n"
                 "  (1d: 40 tracks x 16 sectors x 256 bytes, single-sided; 1dd: 80 tracks) and never\n"
                 "  replaces a file; --disk-readonly mounts every disk write-protected.\n");
}

bool ParseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    out = v;
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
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
        } else if (a == "--boost") {
            o.boost = true;
        } else if ((a == "--disk" || a == "--new-disk") && value(v)) {
            o.disks.push_back({v, a == "--new-disk"});
        } else if (a == "--disk-format" && value(v) && FindDiskFormat(v)) {
            o.disk_format = v;
        } else if (a == "--disk-readonly") {
            o.disk_readonly = true;
        } else {
            std::fprintf(stderr, "harunoki-run: bad argument: %s\n", a.c_str());
            return false;
        }
    }
    if (o.disks.size() > static_cast<size_t>(DSK6::kMaxDrives)) {
        std::fprintf(stderr, "harunoki-run: at most %d disks\n", DSK6::kMaxDrives);
        return false;
    }
    if (o.rom_dir.empty() || o.frames < 0) {
        std::fprintf(stderr, "harunoki-run: --rom-dir and --frames are needed\n");
        return false;
    }
    return true;
}

bool DumpMemory(VM6* vm, const std::string& path) {
    std::string bytes(0x10000, '\0');
    for (int a = 0; a < 0x10000; ++a) bytes[a] = static_cast<char>(vm->mem->Read(static_cast<WORD>(a)));
    return WriteBytes(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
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
    if (argc >= 2 && (std::strcmp(argv[1], "--tape-to-p6t") == 0 || std::strcmp(argv[1], "--p6t-to-wav") == 0)) {
        if (argc != 4) {
            Usage();
            return 2;
        }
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
    if (!o.disks.empty() && cfg.GetFddNum() < static_cast<int>(o.disks.size()))
        cfg.SetFddNum(static_cast<int>(o.disks.size()));
    for (const Options::Disk& d : o.disks) {
        std::string why;
        if (d.create && !CreateBlankDisk(d.path, *FindDiskFormat(o.disk_format), &why)) {
            std::fprintf(stderr, "harunoki-run: cannot create %s: %s\n", d.path.c_str(), why.c_str());
            return 1;
        }
    }

    HeadlessHost host;
    EL6 el(&host);
    if (!el.Init(&cfg)) {
        std::fprintf(stderr, "harunoki-run: %s\n", Error::GetErrorMessage().c_str());
        return 1;
    }
    if (!o.tape.empty() && !el.Machine()->cmtl->IsMounted()) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.tape.c_str(), Error::ErrorText(Error::ErrTapeMount));
        return 1;
    }

    for (size_t i = 0; i < o.disks.size(); ++i) {
        if (!el.MountDisk(static_cast<int>(i), o.disks[i].path, o.disk_readonly)) {
            std::fprintf(stderr, "harunoki-run: %s\n", Error::GetErrorMessage().c_str());
            return 1;
        }
    }

    if (o.have_type_text &&
        !el.StartAutoType(reinterpret_cast<const uint8_t*>(o.type_text.data()), static_cast<int>(o.type_text.size()))) {
        std::fprintf(stderr, "harunoki-run: %s\n", Error::ErrorText(Error::ErrUnknown));
        return 1;
    }
    if (!o.type_file.empty() && !el.StartAutoTypeFile(o.type_file)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", o.type_file.c_str(), Error::ErrorText(Error::ErrUnknown));
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    int64_t clocks = 0;
    // Every frame is rendered; only the last is converted for the screen, when a snapshot wants it.
    std::vector<int16_t> sound;
    SND6* mixer = el.Mixer();
    for (long f = 0; f < o.frames; ++f) {
        clocks += el.RunFrame(!o.snapshot.empty() && f == o.frames - 1);
        if (!o.wav.empty()) {
            // Nothing plays the mixer's ring here: take every sample it holds.
            const size_t at = sound.size();
            const int n = mixer->Count();
            sound.resize(at + static_cast<size_t>(n));
            mixer->Read(sound.data() + at, n);
        }
    }
    const double host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double emulated_s = double(clocks) / el.Machine()->sche->GetMasterClock();

    int status = 0;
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
        if (o.frames == 0 || !picture || !SavePng(o.snapshot, *picture)) {
            ReportWriteFailure(o.snapshot, o.frames == 0 || !picture ? 0 : errno);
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
    std::printf("harunoki-run: %ld frames, %.2f s emulated in %.2f s = %.2fx real time\n", o.frames, emulated_s, host_s,
                host_s > 0 ? emulated_s / host_s : 0.0);
    return status;
}
