#include "memory/memblock.h"

#include <array>

namespace {

// Read by blocks that have not been pointed at a buffer yet; never written through.
const std::array<BYTE, MemBlock::Size> kUnsetPage = [] {
    std::array<BYTE, MemBlock::Size> p{};
    p.fill(0xFF);
    return p;
}();

// Sink of blocks whose owner gave them none. Its contents are never read.
std::array<BYTE, MemBlock::Size> g_shared_sink;

}  // namespace

MemBlock::MemBlock()
    : data_(const_cast<BYTE*>(kUnsetPage.data())),
      wdata_(g_shared_sink.data()),
      sink_(g_shared_sink.data()),
      name_("EmptyRom") {}

void MemBlock::Set(const std::string& name, BYTE* data, int rwait, int wwait) {
    name_ = name.substr(0, MaxName);
    SetData(data);
    SetWait(rwait, wwait);
}

void MemBlock::SetData(BYTE* data) {
    data_ = data ? data : const_cast<BYTE*>(kUnsetPage.data());
    // The unset page is read-only storage: a block pointing at it always writes to the sink.
    wdata_ = (protect_ || !data) ? sink_ : data_;
}

void MemBlock::SetProtect(bool protect) {
    protect_ = protect;
    wdata_ = (protect_ || data_ == kUnsetPage.data()) ? sink_ : data_;
}

void MemBlock::SetSink(BYTE* sink) {
    sink_ = sink ? sink : g_shared_sink.data();
    SetProtect(protect_);
}
