/*
 * Saves a buffer as hex text, one key per chunk, and loads it in two steps: Stage decodes the
 * chunks into staged_, and Commit copies them to the buffer. Until Commit the buffer is untouched,
 * so text that fails to decode does not leave it half loaded.
 */
#include "disk/bytechunks.h"

#include "persistence/dokovalue.h"

ByteChunksPart::ByteChunksPart(BYTE* data, std::size_t size, std::function<std::string(std::size_t)> key)
    : data_(data), size_(size), key_(std::move(key)) {}

bool ByteChunksPart::Save(cIni& ini, const char* section) const {
    for (std::size_t at = 0; at < size_; at += kChunk)
        if (!doko::PutText(ini, section, key_(at).c_str(), doko::ToHex(data_ + at, kChunk))) return false;
    return true;
}

bool ByteChunksPart::Stage(const doko::SectionView& view) {
    staged_.clear();
    for (std::size_t at = 0; at < size_; at += kChunk) {
        const std::string* text = view.Find(key_(at).c_str());
        // A missing key is not an error: its chunk is not staged, and Commit leaves those bytes as
        // they are.
        if (!text) continue;
        std::vector<BYTE> bytes(kChunk);
        if (!doko::FromHex(*text, bytes.data(), bytes.size())) return false;
        staged_.emplace_back(at, std::move(bytes));
    }
    return true;
}

void ByteChunksPart::Commit() {
    for (const auto& [at, bytes] : staged_)
        for (std::size_t i = 0; i < kChunk; i++) data_[at + i] = bytes[i];
    staged_.clear();
}

void ByteChunksPart::Describe(std::vector<doko::KeyInfo>& keys) const {
    for (std::size_t at = 0; at < size_; at += kChunk) keys.push_back(doko::KeyInfo{key_(at), doko::Form::Bytes, 0, 0, kChunk});
}
