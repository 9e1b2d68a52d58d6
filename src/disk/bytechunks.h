// A byte buffer of a save-state section written as a run of keys of 64 bytes each
// ("RBuf_0000", "RBuf_0040", ...): the buffer's part of the section, all or nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"
#include "persistence/dokosection.h"

class ByteChunksPart final : public doko::Part {
public:
    static constexpr std::size_t kChunk = 64;
    // key(offset) names the key of the chunk at offset; size is a multiple of kChunk.
    ByteChunksPart(BYTE* data, std::size_t size, std::function<std::string(std::size_t)> key);

    bool Save(cIni& ini, const char* section) const override;
    bool Stage(const doko::SectionView& view) override;
    void Commit() override;
    void Describe(std::vector<doko::KeyInfo>& keys) const override;

private:
    BYTE* data_;
    std::size_t size_;
    std::function<std::string(std::size_t)> key_;
    std::vector<std::pair<std::size_t, std::vector<BYTE>>> staged_;
};
