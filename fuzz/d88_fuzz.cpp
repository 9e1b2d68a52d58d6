// The D88 walker on any file contents. An image that opens can be entered only on tracks
// inside the table; on every track each movement, search and byte read ends, the current
// sector's data never reach past the file, and a refused image reads as absent. The same
// bytes opened as a read-only file give the same answer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "disk/d88.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cD88 img;
    const bool opened = img.OpenBytes(std::span<const BYTE>(data, size), "fuzz.d88");
    {
        // The same bytes as a file, read-only: the same answer, and protected.
        cD88 file;
        FuzzRequire(file.Open(WriteScratch("fuzz.d88", data, size), true) == opened, "file and bytes differ");
        FuzzRequire(!opened || (file.IsProtect() && !file.PutByte(0)), "a read-only file takes writes");
    }
    if (!opened) {
        FuzzRequire(!img.IsOpen() && img.GetByte() == 0xFF && !img.Seek(0), "a refused image reads");
        return 0;
    }
    FuzzRequire(!img.Seek(-1) && !img.Seek(cD88::kTracks), "a track outside the table");
    for (int t = 0; t < cD88::kTracks; t++) {
        if (!img.Seek(t)) {
            FuzzRequire(img.GetStatus() == 0xE0 && img.GetByte() == 0xFF && !img.NextSector(), "an absent track reads");
            continue;
        }
        FuzzRequire(img.GetTrack() == t, "Seek left the track");
        FuzzRequire(static_cast<size_t>(img.GetSecSize()) + 16 <= img.FileSize(), "a sector larger than the file");
        img.SearchSector(static_cast<BYTE>(t), 0, 1, 1);
        // Each sector of the track is visited once per pass: a header that is read moves on
        // by at least 16 bytes, so a pass has at most size / 16 sectors.
        const size_t bound = size / 16 + 2;
        size_t steps = 0;
        for (int passes = 0; passes < 2 && steps < 4 * bound; steps++) {
            if (!img.NextSector()) break;
            if (img.GetSecCounter() == 1) passes++;
        }
        FuzzRequire(steps < 4 * bound, "the walk over a track does not come round");
        for (int i = 0; i < 3000; i++) img.GetByte();
        FuzzRequire(img.Seek(t), "a track that opened once no longer opens");
        for (int i = 0; i < 600; i++) img.PutByte(static_cast<BYTE>(i));
        FuzzRequire(img.Seek(t, 2), "the second sector of an open track");
    }
    return 0;
}
