// The RLE8 encoder: runs up to 255, one pair per change, the closing pairs of each row and
// of the picture, and an output that never passes the worst-case size.
#include <gtest/gtest.h>

#include <vector>

#include "capture/rle8.h"
#include "support/avi_reader.h"

namespace {

// The buffer is 16 bytes longer than the worst case and filled with 0xEE, so a write past the
// returned length shows up as a changed byte, even when it stays inside the bound.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> out(Rle8WorstCase(width, height) + 16, 0xEE);
    const size_t n = EncodeRle8(pixels.data(), width, height, width, out.data());
    EXPECT_LE(n, Rle8WorstCase(width, height));
    for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the end at " << i;
    out.resize(n);
    return out;
}

std::vector<uint8_t> Row(std::initializer_list<std::pair<int, uint8_t>> runs) {
    std::vector<uint8_t> row;
    for (auto [count, value] : runs) row.insert(row.end(), count, value);
    return row;
}

// The output is pairs of count and index. 360 equal pixels become 255 + 105, and a full run is not
// followed by an empty one: 510 gives two pairs, not three. The closing pair 00 01 takes the place
// of the last row's 00 00.
TEST(Rle8, EncodesRowsAsRunsWithClosingPairs) {
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        int width, height;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"360 equal pixels", Row({{360, 7}}), 360, 1, {255, 7, 105, 7, 0, 1}},
        {"a run of exactly 255", Row({{255, 3}}), 255, 1, {255, 3, 0, 1}},
        {"256 equal: the 256th starts a run", Row({{256, 3}}), 256, 1, {255, 3, 1, 3, 0, 1}},
        {"510 equal: two full runs", Row({{510, 9}}), 510, 1, {255, 9, 255, 9, 0, 1}},
        {"one pixel", {42}, 1, 1, {1, 42, 0, 1}},
        {"every pixel differs", {1, 2, 3, 4}, 4, 1, {1, 1, 1, 2, 1, 3, 1, 4, 0, 1}},
        {"runs and single pixels", Row({{3, 5}, {1, 6}, {2, 5}}), 6, 1, {3, 5, 1, 6, 2, 5, 0, 1}},
        {"index 0 is an ordinary run", Row({{4, 0}}), 4, 1, {4, 0, 0, 1}},
        {"rows end in 00 00, the last in 00 01", Row({{2, 1}, {2, 2}, {2, 3}}), 2, 3,
         {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}},
        {"runs do not cross rows", Row({{6, 8}}), 3, 2, {3, 8, 0, 0, 3, 8, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(c.pixels, c.width, c.height), c.expected) << c.name;
}

// A row costs at most two bytes a pixel plus its closing pair, so 360x230 gives 230 * 722 =
// 166060. Zero width gives 0, not ten closing pairs. For 720x540 the bound is 540 * 1442 = 778680,
// against 388800 raw bytes.
TEST(Rle8, WorstCaseIsEveryPixelItsOwnRun) {
    EXPECT_EQ(Rle8WorstCase(360, 230), 230u * (2 * 360 + 2));
    EXPECT_EQ(Rle8WorstCase(0, 10), 0u);
    // Alternating pixels reach the bound exactly: what a buffer of the raw size would overflow.
    const int w = 720, h = 540;
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i & 1);
    const std::vector<uint8_t> out = Encode(pixels, w, h);
    EXPECT_EQ(out.size(), Rle8WorstCase(w, h));
    EXPECT_GT(out.size(), pixels.size());
}

// The fixed seed gives the same picture on each run, and the generator relies on unsigned overflow
// wrapping round. About five pixels in seven are 4. Rows are 37 wide, so the run limit of 255 is
// not reached here but in the cases above.
TEST(Rle8, StandardDecoderGetsThePictureBack) {
    const int w = 37, h = 11;
    std::vector<uint8_t> pixels(size_t(w) * h);
    uint32_t seed = 12345;
    for (auto& p : pixels) {
        seed = seed * 1103515245 + 12345;
        p = (seed >> 16) % 7 < 5 ? 4 : static_cast<uint8_t>(seed >> 24);  // long runs and noise
    }
    const std::vector<uint8_t> out = Encode(pixels, w, h);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(avitest::DecodeRle8(out.data(), out.size(), w, h, decoded));
    EXPECT_EQ(decoded, pixels);
}

}  // namespace
