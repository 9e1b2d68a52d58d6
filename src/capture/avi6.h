// Video capture state: records the screen output's picture and the mixed sound of every
// captured frame into an AVI file. The emulation layer derives from it; every operation runs
// on the emulation thread (or while it is stopped), except the notice for the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/aviwriter.h"
#include "sound/ring.h"

class AviSink;
class VSurface;

class AVI6 {
public:
    AVI6();
    virtual ~AVI6();  // stops a running capture
    AVI6(const AVI6&) = delete;
    AVI6& operator=(const AVI6&) = delete;

    // Starts a capture of surface's size, depth (8, 16 or 24) and palette at fps frames per
    // second with sound at rate Hz; rle only counts for 8-bit pictures. Closes any capture
    // first. False when the file cannot be created or its header not written.
    bool StartCapture(const std::string& path, const VSurface* surface, int fps, int rate, bool rle);
    // The same into any sink (the file is complete when the sink's Finish is called).
    bool StartCapture(std::unique_ptr<AviSink> sink, const VSurface* surface, int fps, int rate, bool rle);
    // A file is open. Safe from any thread.
    bool IsCapturing() const { return capturing_.load(std::memory_order_acquire); }
    // Appends one frame of surface with the sound in the capture ring. False when not
    // capturing, for no surface or one of another depth, and when the capture had to stop:
    // the file reached its size limit or could not be written. The capture is then closed
    // with what it holds and the reason waits in TakeCaptureNotice.
    bool WriteFrame(const VSurface* surface);
    // Completes the file: stream lengths, index, sizes. A write failure here also leaves a
    // notice.
    void StopCapture();
    // The ring the mixer copies every mixed sample into while a capture runs.
    cRing* CaptureRing() { return &ring_; }

    // The largest RIFF list of a capture file (at most the AVI 1.0 limit of 1 GiB) and how many
    // of them it may have (0: as many as the header can index). The first list is a plain
    // AVI 1.0 file; a capture that passes it goes on as an OpenDML file, and one that would
    // pass the last list stops after its last frame that fits.
    void SetCaptureSizeLimit(uint64_t bytes, int parts = 0) {
        size_limit_ = bytes;
        max_parts_ = parts;
    }
    // Frames and samples in the current (or last) capture.
    uint32_t CapturedFrames() const { return writer_.Frames(); }
    uint32_t CapturedSamples() const { return writer_.Samples(); }
    // Why the last capture stopped by itself, once; empty when it did not.
    std::string TakeCaptureNotice();
    bool HasCaptureNotice();

private:
    // The surface as one frame's rows, bottom row first, at the capture's size and depth.
    void PackFrame(const VSurface& surface);
    void SetNotice(const std::string& text);
    void CloseWriter();

    cAviWriter writer_;
    AviFormat format_;
    std::string path_;
    int depth_ = 8;
    bool rle_ = true;
    uint64_t size_limit_ = cAviWriter::kAvi1Limit;
    int max_parts_ = 0;
    cRing ring_;
    std::vector<uint8_t> frame_;    // uncompressed frame
    std::vector<uint8_t> encoded_;  // RLE8 frame, sized for the worst case
    std::vector<int> ring_samples_;
    std::vector<int16_t> samples_;
    std::atomic<bool> capturing_{false};

    std::mutex notice_lock_;
    std::string notice_;
};
