// Which files the command line mounts as tapes or disks, and which it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation/mediafile.h"
#include "support/test_util.h"
#include "tape/p6tfooter.h"

namespace {

std::vector<uint8_t> SmallP6T() {
    P6TFooter footer;
    P6TFooterEntry entry;
    entry.size = 3;
    footer.entries.push_back(entry);
    std::vector<uint8_t> file = {1, 2, 3};
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, 3);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

TEST(MediaFile, TapesByExtensionOrContentAndEverythingElseRefused) {
    testutil::TempDir dir;
    const std::vector<uint8_t> p6t = SmallP6T();
    const std::string riff = std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    const std::string text = "10 PRINT \"HELLO\"\n";
    std::vector<uint8_t> footer_past_end = p6t;
    footer_past_end.insert(footer_past_end.end() - 1, 0x7F);  // the offset's top byte: far past the end
    footer_past_end.pop_back();
    std::vector<uint8_t> d88(0x2B0 + 16, 0);
    d88[0x1C] = 0xC0;
    d88[0x1D] = 0x02;
    std::vector<uint8_t> d88_longer = d88;
    d88_longer.push_back(0);
    std::vector<uint8_t> d88_header_only(0x20, 0);
    d88_header_only[0x1C] = 0x20;
    std::vector<uint8_t> no_signature = p6t;
    no_signature[3] = 'X';  // "X6" where the footer starts

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool write;
        MediaKind kind;
    } cases[] = {
        {"game.p6t", p6t, true, MediaKind::Tape},
        {"GAME.CAS", {1, 2, 3}, true, MediaKind::Tape},  // raw: the extension decides
        {"game.p6", {1, 2, 3}, true, MediaKind::Tape},
        {"take.Wav", {}, true, MediaKind::Tape},      // not opened here; the mount reports
        {"missing.p6t", {}, false, MediaKind::Tape},  // likewise
        {"game.bin", p6t, true, MediaKind::Tape},     // a P6T footer
        {"noext", p6t, true, MediaKind::Tape},
        {"take.rec", {riff.begin(), riff.end()}, true, MediaKind::Tape},  // a RIFF/WAVE header
        {"program.bas", {text.begin(), text.end()}, true, MediaKind::Refused},
        {"empty.bin", {}, true, MediaKind::Refused},
        {"past.bin", footer_past_end, true, MediaKind::Refused},
        {"nosig.bin", no_signature, true, MediaKind::Refused},
        {"riff.bin", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, true, MediaKind::Refused},
        {"missing.bin", {}, false, MediaKind::Refused},
        {"disk.d88", {0, 0, 0, 0}, true, MediaKind::Disk},  // the extension decides; the mount reports
        {"GAME.D88", {}, false, MediaKind::Disk},
        {"disk.img", d88, true, MediaKind::Disk},             // a D88 header sized as the file
        {"longer.img", d88_longer, true, MediaKind::Refused},  // its disk size is not the file's
        {"header.img", d88_header_only, true, MediaKind::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.write) testutil::WriteFile(path, c.bytes);
        const MediaFile got = ClassifyMediaFile(path);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == MediaKind::Refused) {
            EXPECT_NE(got.message.find(path), std::string::npos) << got.message;
        }
    }
    const MediaFile folder = ClassifyMediaFile(dir.folder());
    EXPECT_EQ(folder.kind, MediaKind::Refused);
}

}  // namespace
