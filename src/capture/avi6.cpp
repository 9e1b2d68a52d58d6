/*
 * Turns surfaces and ring sound into the frames of an AVI file. StartCapture fixes the size, depth
 * and buffer sizes; WriteFrame then packs the picture, encodes it if asked, takes the waiting
 * sound and hands both to writer_. A stop, whether requested or forced by a limit or an error,
 * clears capturing_ before the writer is closed. Forced stops and failed closes leave a message in
 * notice_, which notice_lock_ guards because another thread collects it.
 */
#include "capture/avi6.h"

#include <algorithm>
#include <cstring>

#include "base/pathutil.h"
#include "capture/avisink.h"
#include "capture/rle8.h"
#include "video/vsurface.h"

namespace {

// Error 0 means the cause is unknown, so nothing is added to the message.
std::string Reason(int error) { return error ? std::string(" (") + std::strerror(error) + ")" : std::string(); }

std::string OnLine(const std::string& path) { return path.empty() ? path : "\n" + path; }

}  // namespace

AVI6::AVI6() = default;

AVI6::~AVI6() { StopCapture(); }

bool AVI6::StartCapture(const std::string& path, const VSurface* surface, int fps, int rate, bool rle) {
    StopCapture();
    auto sink = std::make_unique<AviFileSink>();
    if (!sink->Create(ToHostEncoding(path))) return false;
    const bool ok = StartCapture(std::move(sink), surface, fps, rate, rle);
    // Set only now, because the overload called above clears path_.
    path_ = path;
    return ok;
}

bool AVI6::StartCapture(std::unique_ptr<AviSink> sink, const VSurface* surface, int fps, int rate, bool rle) {
    StopCapture();
    path_.clear();
    {
        std::lock_guard<std::mutex> hold(notice_lock_);
        notice_.clear();
    }
    if (!sink || !surface || surface->Width() <= 0 || surface->Height() <= 0) return false;
    if (surface->Bpp() != 8 && surface->Bpp() != 16 && surface->Bpp() != 24) return false;
    // Both must be positive: fps divides rate below.
    if (fps <= 0 || rate <= 0) return false;
    depth_ = surface->Bpp();
    rle_ = rle;
    format_ = AviFormat{};
    format_.width = surface->Width();
    format_.height = surface->Height();
    format_.depth = depth_;
    format_.rle = rle && depth_ == 8;
    format_.fps = fps;
    format_.sample_rate = rate;
    format_.palette = depth_ == 8 ? surface->GetPalette() : nullptr;

    frame_.assign(format_.FrameBytes(), 0);
    encoded_.assign(format_.Compressed() ? Rle8WorstCase(format_.width, format_.height) : 0, 0);
    // The sound of one frame: 44100 / 60 gives 735 samples. The minimum of 1 covers a rate below
    // fps.
    const int ring_frames = std::max(1, rate / fps);
    if (!ring_.InitBuffer(ring_frames)) return false;
    ring_samples_.assign(static_cast<size_t>(ring_.Size()), 0);
    samples_.assign(ring_samples_.size(), 0);

    writer_.SetSizeLimit(size_limit_);
    const int capacity = AviSuperIndexCapacity(format_);
    // The header has a fixed room for part entries, so a larger request is cut to it: 18 parts at
    // 8 bits, where the color table takes space, and 50 at 16 or 24.
    writer_.SetMaxParts(max_parts_ > 0 ? std::min(max_parts_, capacity) : capacity);
    if (!writer_.Open(std::move(sink), format_)) return false;
    // Stored last, so that a thread that sees a running capture also sees the ring set up.
    capturing_.store(true, std::memory_order_release);
    return true;
}

// The file's frame size cannot change during a capture. A larger surface is cut at the right and
// bottom, and a smaller one leaves zero bytes there.
void AVI6::PackFrame(const VSurface& s) {
    const int w = format_.width, h = format_.height;
    const int bytes = depth_ / 8;
    const int cw = std::min(w, s.Width()), ch = std::min(h, s.Height());
    const size_t row_bytes = static_cast<size_t>(w) * bytes;
    std::fill(frame_.begin(), frame_.end(), 0);
    for (int y = 0; y < ch; ++y) {
        uint8_t* out = frame_.data() + static_cast<size_t>(h - 1 - y) * row_bytes;
        const BYTE* in = s.Row(y);
        if (depth_ != 16) {
            std::memcpy(out, in, static_cast<size_t>(cw) * bytes);
            continue;
        }
        // 5-5-5 words, each channel brought to 8 bits first.
        for (int x = 0; x < cw; ++x) {
            const DWORD px = in[2 * x] | DWORD(in[2 * x + 1]) << 8;
            const DWORD r = ((px & s.RMask()) >> s.RShift()) << s.RLoss();
            const DWORD g = ((px & s.GMask()) >> s.GShift()) << s.GLoss();
            const DWORD b = ((px & s.BMask()) >> s.BShift()) << s.BLoss();
            // White in a 5-6-5 surface gives r = 248, g = 252 and b = 248, which pack to 0x7C00 |
            // 0x3E0 | 0x1F = 0x7FFF; green loses its lowest bit.
            const uint16_t word = static_cast<uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | (b & 0xF8) >> 3);
            out[2 * x] = static_cast<uint8_t>(word);
            out[2 * x + 1] = static_cast<uint8_t>(word >> 8);
        }
    }
}

bool AVI6::WriteFrame(const VSurface* surface) {
    if (!IsCapturing() || !surface || surface->Bpp() != depth_) return false;
    PackFrame(*surface);
    const uint8_t* video = frame_.data();
    size_t video_bytes = frame_.size();
    if (format_.Compressed()) {
        video_bytes = EncodeRle8(frame_.data(), format_.width, format_.height, format_.width, encoded_.data());
        video = encoded_.data();
    }
    const int n = ring_.GetBlock(ring_samples_.data(), static_cast<int>(ring_samples_.size()));
    // Clamped before the cast, which would otherwise wrap: 40000 becomes 32767, not -25536.
    for (int i = 0; i < n; ++i) samples_[i] = static_cast<int16_t>(std::clamp(ring_samples_[i], -32768, 32767));

    switch (writer_.AddFrame(video, static_cast<uint32_t>(video_bytes), samples_.data(), static_cast<uint32_t>(n))) {
    case cAviWriter::Status::Ok: return true;
    case cAviWriter::Status::LimitReached: {
        const uint64_t bytes = writer_.Size();
        const std::string size =
            bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " バイト";
        CloseWriter();
        SetNotice("AVIファイルが上限のサイズ (" + size + ") に達したため、録画を停止しました" + OnLine(path_));
        return false;
    }
    case cAviWriter::Status::WriteFailed: break;
    }
    // Read before closing, since Close writes again and may record an error of its own.
    const int error = writer_.LastError();
    CloseWriter();
    SetNotice("AVIファイルに書き込めないため、録画を停止しました" + Reason(error) + OnLine(path_));
    return false;
}

void AVI6::CloseWriter() {
    capturing_.store(false, std::memory_order_release);
    writer_.Close();
    ring_.Clear();
}

// Does nothing without a running capture, so the destructor and both StartCapture overloads can
// call it freely. It closes the writer itself instead of using CloseWriter, because it needs the
// result for the notice.
void AVI6::StopCapture() {
    if (!IsCapturing()) return;
    capturing_.store(false, std::memory_order_release);
    const bool ok = writer_.Close();
    ring_.Clear();
    if (!ok) SetNotice("AVIファイルを書き終えられませんでした" + Reason(writer_.LastError()) + OnLine(path_));
}

void AVI6::SetNotice(const std::string& text) {
    std::lock_guard<std::mutex> hold(notice_lock_);
    notice_ = text;
}

std::string AVI6::TakeCaptureNotice() {
    std::lock_guard<std::mutex> hold(notice_lock_);
    std::string text;
    // The swap leaves notice_ empty, so each message is handed out once.
    text.swap(notice_);
    return text;
}

bool AVI6::HasCaptureNotice() {
    std::lock_guard<std::mutex> hold(notice_lock_);
    return !notice_.empty();
}
