// harunoki-run --avi: the capture of a whole run, read back by the test's RIFF reader (every
// frame, the sound the WAV output also got, the same pictures RLE-compressed or not) and,
// where FFmpeg is installed, by ffprobe and a full decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/avi_reader.h"
#include "support/run_command.h"
#include "support/test_util.h"

namespace {

using Result = testutil::CommandResult;

// Runs the harunoki-run program through the shell, as a user would, and checks the AVI files it
// writes. The first test compares the captures with one another and with the WAV of the same run;
// the others hand them to FFmpeg, force a file of many parts, cut the file short with a size
// limit, and pass bad arguments. The tests share the command line from Args and the frame count
// kFrames, and each test gets a temporary folder of its own.
Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

constexpr int kFrames = 30;

class RunnerAviTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    // The doubled backslash leaves \r as two characters inside the shell's single quotes, so the
    // shell hands them to the program unchanged. Tests append their own options to this string.
    std::string Args() {
        return "--model 62 --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames " + std::to_string(kFrames) +
               " --type 'PRINT 1\\r'";
    }
    avitest::AviFile Read(const std::string& path) { return avitest::ReadAvi(testutil::ReadBinary(path)); }
};

struct Capture {
    const char* name;
    const char* options;
    int depth;
    const char* video_code;
    const char* codec;  // as ffprobe names it
};

// The empty options of rle8 make 8-bit RLE the expected default. The bgr24 row asks for RLE at 24
// bits and still expects raw 00db chunks, so RLE must have no effect at that depth.
const Capture kCaptures[] = {
    {"rle8", "", 8, "00dc", "msrle"},
    {"raw8", "--avi-rle off", 8, "00db", "rawvideo"},
    {"rgb16", "--avi-depth 16", 16, "00db", "rawvideo"},
    {"bgr24", "--avi-depth 24 --avi-rle on", 24, "00db", "rawvideo"},
};

TEST_F(RunnerAviTest, CapturesEveryFrameWithTheSoundOfTheRun) {
    std::vector<std::vector<uint8_t>> rle_frames, raw_frames;
    for (const Capture& c : kCaptures) {
        SCOPED_TRACE(c.name);
        const std::string avi = dir / (std::string(c.name) + ".avi"), wav = dir / "run.wav";
        const Result r = RunTool(Args() + " --avi " + avi + " " + c.options + " --wav " + wav);
        ASSERT_EQ(r.status, 0) << r.out;
        const avitest::AviFile a = Read(avi);
        ASSERT_EQ(a.error, "");
        // Word 4 of avih is the total frame count and words 8 and 9 are width and height; word 8
        // of a strh is the stream's length.
        EXPECT_EQ(a.avih[4], uint32_t(kFrames));
        EXPECT_EQ(a.streams[0].strh[8], uint32_t(kFrames));
        // Byte 14 of the video strf, a BITMAPINFOHEADER, is the low byte of the bits per pixel.
        EXPECT_EQ(a.streams[0].strf[14], c.depth);
        EXPECT_EQ(a.CountChunks(c.video_code), kFrames);
        EXPECT_EQ(avitest::IndexFaults(a), "");
        const uint32_t w = a.avih[8], h = a.avih[9];
        EXPECT_EQ(w % 360, 0u);
        // Bitmap rows are padded to four bytes, but a width that is a multiple of 360 needs no
        // padding at these depths, so 720 x 540 at 24 bits is 1,166,400 bytes. The first chunk
        // must be a picture for this check to work.
        if (c.depth != 8) {
            EXPECT_EQ(a.movi[0].size, w * h * c.depth / 8);
        }

        // The audio chunks in order are the WAV file's data.
        std::vector<uint8_t> sound;
        for (const avitest::Chunk& chunk : a.movi)
            if (chunk.code == "01wb") sound.insert(sound.end(), a.Data(chunk), a.Data(chunk) + chunk.size);
        const std::vector<uint8_t> wave = testutil::ReadBinary(wav);
        ASSERT_GT(wave.size(), 44u);
        // The WAV header is taken to be 44 bytes; the rest is 16-bit samples, so the stream length
        // below is the byte count halved.
        EXPECT_EQ(sound, std::vector<uint8_t>(wave.begin() + 44, wave.end()));
        EXPECT_EQ(a.streams[1].strh[8], sound.size() / 2);

        // The two 8-bit captures are kept for the comparison after the loop, sorted by the code of
        // their first chunk. RLE pictures are decoded first, so both lists hold plain pixels.
        if (c.depth == 8) {
            auto& frames = a.movi[0].code == "00dc" ? rle_frames : raw_frames;
            for (const avitest::Chunk& chunk : a.movi) {
                if (chunk.code == "01wb") continue;
                std::vector<uint8_t> picture(a.Data(chunk), a.Data(chunk) + chunk.size);
                if (chunk.code == "00dc") {
                    std::vector<uint8_t> decoded;
                    ASSERT_TRUE(avitest::DecodeRle8(picture.data(), picture.size(), int(w), int(h), decoded));
                    picture = decoded;
                }
                frames.push_back(picture);
            }
        }
    }
    // The run is the same each time: the compressed frames are the raw ones.
    ASSERT_EQ(rle_frames.size(), size_t(kFrames));
    EXPECT_TRUE(rle_frames == raw_frames);
}

TEST_F(RunnerAviTest, FfprobeReadsAndFfmpegDecodesTheCaptures) {
    if (testutil::RunCommand("ffprobe -version").status != 0) GTEST_SKIP() << "ffprobe is not installed";
    for (const Capture& c : kCaptures) {
        SCOPED_TRACE(c.name);
        const std::string avi = dir / (std::string(c.name) + ".avi");
        ASSERT_EQ(RunTool(Args() + " --avi " + avi + " " + c.options).status, 0);
        const Result probe = testutil::RunCommand(
            "ffprobe -v error -show_entries stream=codec_type,codec_name,nb_frames,r_frame_rate,sample_rate "
            "-of compact=nokey=0 " + avi);
        ASSERT_EQ(probe.status, 0) << probe.out;
        // ffprobe prints the fields in its own order, not in the order asked for, so codec_name
        // comes first here.
        EXPECT_NE(probe.out.find(std::string("codec_name=") + c.codec + "|codec_type=video|r_frame_rate=60/1|" +
                                 "nb_frames=" + std::to_string(kFrames)),
                  std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find("codec_name=pcm_s16le|codec_type=audio|sample_rate=44100"), std::string::npos)
            << probe.out;
        const Result duration =
            testutil::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + avi);
        // 30 frames at 60 a second are 0.5 s; the slack of 0.02 s is a little more than one frame.
        EXPECT_NEAR(std::stod(duration.out), kFrames / 60.0, 0.02) << duration.out;
        const Result decode = testutil::RunCommand("ffmpeg -nostdin -v error -i " + avi + " -f null -");
        EXPECT_EQ(decode.status, 0);
        EXPECT_EQ(decode.out, "") << "decoding reported errors";
    }
    // A run without frames still gives a file with both streams.
    const std::string empty = dir / "empty.avi";
    ASSERT_EQ(RunTool("--model 62 --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames 0 --avi " + empty).status, 0);
    const Result probe = testutil::RunCommand("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + empty);
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.out, "video\naudio\n");
}

// With parts of 5 MB (HARUNOKI_TEST_AVI_PART_SIZE) instead of 1 GB, 30 frames of 1.2 MB go on
// as OpenDML parts; standard tools read every frame and sample back.
TEST_F(RunnerAviTest, CaptureGoesOnPastThePartSizeAsOpenDml) {
    const std::string avi = dir / "odml.avi", wav = dir / "odml.wav";
    const Result r = testutil::RunCommand("HARUNOKI_TEST_AVI_PART_SIZE=5000000 " + std::string(HARUNOKI_RUN_EXE) + " " +
                                          Args() + " --avi-depth 24 --avi " + avi + " --wav " + wav);
    ASSERT_EQ(r.status, 0) << r.out;
    const avitest::AviFile a = Read(avi);
    ASSERT_EQ(a.error, "");
    // Four frames of 1,166,400 bytes come to 4,665,600 and a fifth would pass 5,000,000, so thirty
    // frames need about eight parts.
    EXPECT_GE(a.parts, 7);
    // In OpenDML the avih count covers the first part alone; dmlh holds the total.
    EXPECT_EQ(a.dmlh_frames, uint32_t(kFrames));
    EXPECT_EQ(a.CountChunks("00db"), kFrames);
    EXPECT_EQ(avitest::IndexFaults(a), "");
    EXPECT_EQ(avitest::OdmlFaults(a), "");
    const std::vector<uint8_t> wave = testutil::ReadBinary(wav);
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(a.streams[1].strh[8], (wave.size() - 44) / 2);

    if (testutil::RunCommand("ffprobe -version").status != 0) GTEST_SKIP() << "ffprobe is not installed";
    const Result probe = testutil::RunCommand(
        "ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets -of csv=p=0 " + avi);
    // The packets are counted by reading them, not taken from the header; the sound is expected in
    // one packet for each picture.
    EXPECT_EQ(probe.out, "video," + std::to_string(kFrames) + "\naudio," + std::to_string(kFrames) + "\n");
    const std::string pcm = dir / "odml.pcm";
    const Result decode = testutil::RunCommand("ffmpeg -nostdin -v error -i " + avi + " -f s16le " + pcm);
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.out, "") << "decoding reported errors";
    EXPECT_TRUE(testutil::ReadBinary(pcm) == std::vector<uint8_t>(wave.begin() + 44, wave.end()));
    const Result frames = testutil::RunCommand("ffmpeg -nostdin -v error -i " + avi + " -an -f null -");
    EXPECT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out, "");
}

// A file size limit makes the writes fail as a full disk would (EFBIG instead of ENOSPC).
TEST_F(RunnerAviTest, FileThatCannotGrowKeepsThePlayableFramesBeforeIt) {
    const std::string avi = dir / "full.avi";
    // 8 MB: the 720 x 540 raw frames of 389 KB fill it after about twenty of the thirty.
    const Result r = testutil::RunCommand("bash -c \"trap '' XFSZ; ulimit -f 8192; " + std::string(HARUNOKI_RUN_EXE) +
                                          " " + Args() + " --avi-rle off --avi " + avi + "\"");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("録画を停止しました"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(avi), std::string::npos) << r.out;
    const avitest::AviFile a = Read(avi);
    ASSERT_EQ(a.error, "");
    EXPECT_LE(a.bytes.size(), 8192u * 1024);
    // The header's frame count must be that of the pictures really stored, so it has to be right
    // even after a failed write.
    EXPECT_GT(a.avih[4], 0u);
    EXPECT_LT(a.avih[4], uint32_t(kFrames));
    EXPECT_EQ(a.CountChunks("00db"), int(a.avih[4]));
    // The cut file may lack an index, but one that is there must match its chunks.
    if (a.has_idx1) {
        EXPECT_EQ(avitest::IndexFaults(a), "");
    }
    if (testutil::RunCommand("ffmpeg -version").status == 0) {
        const Result decode = testutil::RunCommand("ffmpeg -nostdin -v error -i " + avi + " -f null -");
        EXPECT_EQ(decode.status, 0);
        EXPECT_EQ(decode.out, "") << "decoding reported errors";
    }
}

// Status 2 is for a wrong command line, 1 for a right one whose file cannot be made, here because
// its folder does not exist. Args() is complete by itself, so the failure comes from the options
// added to it.
TEST_F(RunnerAviTest, BadCaptureArgumentsAndPlaces) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--avi " + dir / "a.avi" + " --avi-depth 12", 2, "bad argument: --avi-depth"},
        {"--avi " + dir / "a.avi" + " --avi-rle yes", 2, "bad argument: --avi-rle"},
        {"--avi-depth 16", 2, "go with --avi"},
        {"--avi " + dir / "no/folder.avi", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(Args() + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
