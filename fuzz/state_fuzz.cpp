// The save-state loader on any file contents, into machines built from a synthetic ROM set
// (zero-filled images of every model, CRC check off). A file the loader refuses leaves the
// machine exactly as it was (its own state text unchanged); a file it takes gives a machine
// that runs a frame and saves again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "fuzzcheck.h"
#include "memory/mem60.h"
#include "memory/mem62.h"

namespace {

void WriteRomSet(const std::string& folder, const RomInfo* set, int count) {
    for (int i = 0; i < count; i++) {
        if (!set[i].file) continue;
        const std::vector<char> zeros(set[i].size, 0);
        FILE* fp = std::fopen((folder + set[i].file).c_str(), "wb");
        FuzzRequire(fp && std::fwrite(zeros.data(), 1, zeros.size(), fp) == zeros.size() && std::fclose(fp) == 0,
                    "cannot write the ROM set");
    }
}

// One machine per model, built once; a later input loads over what an earlier one left.
struct Machines {
    HeadlessHost host;
    CFG6* cfg = nullptr;
    std::map<int, std::unique_ptr<EL6>> by_model;
    std::map<int, std::unique_ptr<CFG6>> configs;

    Machines() {
        const std::string folder = ScratchPath("app") + "/";
        std::filesystem::create_directories(folder + "rom");
        SetApplicationFolder(folder);
        FuzzRequire(CreateWorkFolders(), "cannot create the work folders");
        WriteRomSet(folder + "rom/", MEM60::rom_set, MEM60::rom_set_count);
        WriteRomSet(folder + "rom/", MEM62::rom_set, MEM62::rom_set_count);
        WriteRomSet(folder + "rom/", MEM66::rom_set, MEM66::rom_set_count);
        for (int model : {60, 62, 66}) {
            auto config = std::make_unique<CFG6>();
            FuzzRequire(config->Init(), "no configuration");
            config->SetRomPath(folder + "rom/");
            config->SetCheckCRC(false);
            config->SetSaveQuit(false);
            config->SetModel(model);
            auto el = std::make_unique<EL6>(&host);
            FuzzRequire(el->Init(config.get()), "the machine cannot be built");
            by_model[model] = std::move(el);
            configs[model] = std::move(config);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machines machines;
    const std::string path = WriteScratch("state.dds", data, size);
    const int model = EL6::ReadStateModel(path);
    EL6& el = *machines.by_model[model == 62 || model == 66 ? model : 60];

    std::string before;
    FuzzRequire(el.SaveStateText(before), "the running machine cannot be saved");
    if (!el.DokoLoad(path)) {
        std::string after;
        FuzzRequire(el.SaveStateText(after) && after == before, "a refused file changed the machine");
        return 0;
    }
    el.RunFrame(false);
    std::string again;
    FuzzRequire(el.SaveStateText(again), "a loaded machine cannot be saved");
    return 0;
}
