// Fuzz target: any bytes as the phrase file of the speech device's command 0, read, stretched
// and played to its end. The phrase must give exactly the samples its length promises, each
// within 16 bits.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/schedule.h"
#include "fuzzcheck.h"
#include "sound/phrasefile.h"
#include "sound/vce6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteScratch("f40.wav", data, size);
    PhraseRecording rec;
    std::string why;
    const bool read = ReadPhraseFile(path, rec, why);
    FuzzRequire(read || rec.samples.empty(), "a refused phrase keeps no samples");

    cSche sche(4000000);
    VCE6 vce(nullptr, MakeDeviceID("VOIC"), &sche);
    FuzzRequire(vce.Init(44100, std::filesystem::path(path).parent_path().string()), "init");
    vce.Reset();
    vce.SetMode(6);
    vce.Command(0);
    const size_t expected = read ? StretchPhrase(rec, 44100, 160).size() : 0;
    FuzzRequire((vce.GetStatus() == 0x80) == (expected > 0), "busy exactly when there is something to play");
    size_t played = 0;
    while (vce.GetStatus() & 0x80) {
        sche.Update(64000);  // one 16 ms frame
        while (vce.Count() > 0) {
            const int v = vce.Get();
            FuzzRequire(v >= -32768 && v <= 32767, "a phrase sample within 16 bits");
            played++;
        }
        FuzzRequire(played <= expected, "no more samples than the phrase has");
    }
    FuzzRequire(played == expected, "the whole phrase plays");
    return 0;
}
