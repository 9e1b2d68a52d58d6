// Fuzz target: any bytes as a program's accesses to the speech device: pairs of an action
// (bits 0-1: parameter write, mode, command, time passing) and its byte. The status stays
// one the chip can report, the ring never holds more than it was sized for, and a state
// saved at the end loads into a fresh device and saves the same again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/schedule.h"
#include "fuzzcheck.h"
#include "persistence/ini.h"
#include "sound/vce6.h"

namespace {

std::string Saved(VCE6& vce, const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    FuzzRequire(fp && std::fclose(fp) == 0, "cannot create the state file");
    cIni ini;
    FuzzRequire(ini.Read(path), "read the empty state");
    FuzzRequire(vce.DokoSave(&ini), "save");
    return ini.ToText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cSche sche(4000000);
    VCE6 vce(nullptr, MakeDeviceID("VOIC"), &sche);
    // A folder without phrase files: commands 0 to 4 find nothing.
    FuzzRequire(vce.Init(96000, ScratchPath("no-such-folder")), "init");
    vce.Reset();
    for (size_t i = 0; i + 1 < size; i += 2) {
        const BYTE b = data[i + 1];
        switch (data[i] & 3) {
        case 0: vce.OutE0H(0xE0, b); break;
        case 1: vce.OutE2H(0xE2, b); break;
        case 2: vce.OutE3H(0xE3, b); break;
        case 3:
            sche.Update((b + 1) * 1000);
            while (vce.Count() > 0) vce.Get();
            break;
        }
        const int st = vce.GetStatus();
        FuzzRequire(st == 0 || st == 0x10 || st == 0x20 || st == 0x60 || st == 0x80 || st == 0xA0 || st == 0xE0,
                    "a status the chip reports");
        FuzzRequire(vce.Count() <= vce.Size(), "the ring within its size");
        FuzzRequire(vce.InE2H(0xE2) == 0 && vce.InE3H(0xE3) == 0, "E2H and E3H read 0");
    }
    const std::string text = Saved(vce, ScratchPath("a.dds"));
    cIni ini;
    const std::string path = ScratchPath("b.dds");
    FILE* fp = std::fopen(path.c_str(), "wb");
    FuzzRequire(fp && std::fwrite(text.data(), 1, text.size(), fp) == text.size() && std::fclose(fp) == 0,
                "write the state");
    FuzzRequire(ini.Read(path), "read the state");
    cSche sche2(4000000);
    VCE6 fresh(nullptr, MakeDeviceID("VOIC"), &sche2);
    FuzzRequire(fresh.Init(96000, ""), "init");
    fresh.Reset();
    FuzzRequire(fresh.DokoLoad(&ini), "a saved state loads");
    FuzzRequire(Saved(fresh, ScratchPath("c.dds")) == text, "and saves the same");
    return 0;
}
