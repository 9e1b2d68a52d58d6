// A cassette tape image in memory, played back one byte at a time for the tape reader.
//
// Two file forms are read: the P6T container (data bytes followed by a footer, p6tfooter.h)
// and any other file as a raw byte stream, wrapped into one block named "BetaImage".
//
// Files are untrusted: every offset and size of a footer is checked against the file. A block
// reaching past the end of the file is cut to what the file holds; a P6T without a single
// byte of block data, an empty file and a file larger than MaxFileSize are refused
// (GetReadError tells why, the error code is ErrTapeMount). After a failed read the image
// is empty.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"
#include "tape/p6tfooter.h"
#include "tape/tapeblocks.h"

class cP6T : public IDoko {
public:
    static constexpr const char* SECTION = "P6T";

    // The tape reader composes the automatic start text (model prefix, then the start
    // command, then a terminating zero) in a buffer of this size; the longest prefix is
    // AutoStartPrefixMax bytes, so a start command is kept to StartCommandMax bytes.
    static constexpr int AutoStartBufferSize = 268;
    static constexpr int AutoStartPrefixMax = 10;
    static constexpr int StartCommandMax = AutoStartBufferSize - AutoStartPrefixMax - 1;

    // Larger files are refused rather than read into memory (a tape at 1200 baud holds
    // about 120 bytes a second).
    static constexpr std::size_t MaxFileSize = 64u << 20;

    // The name of the one group of a raw image.
    static constexpr const char* RawGroupName = "BetaImage";

    struct Block {
        int silence_ms = 0;
        int pilot_ms = 0;
        DWORD offset = 0;  // file offset of the data
        std::vector<BYTE> data;
        int Size() const { return static_cast<int>(data.size()); }
    };

    struct Group {
        int id = 0;
        char name[17] = {};
        int baud = 1200;
        std::vector<Block> blocks;
    };

    cP6T();
    ~cP6T() override;

    // ReadP6T, else (when the file is not a P6T) ReadRaw; on success rewound. A P6T that
    // holds no playable data is refused, not read as raw.
    bool Readf(const std::string& path);
    // False when the file cannot be opened, is not a P6T (footer offset past the end, no
    // "P6" signature) or is refused.
    bool ReadP6T(const std::string& path);
    // False only when the file cannot be opened or is refused (empty, too large).
    bool ReadRaw(const std::string& path);
    // Readf over a file's contents already in memory; path gives a raw image its name.
    bool ReadfBytes(std::span<const BYTE> file, const std::string& path);
    // An image of decoded blocks (a recording): one group per block, laid out one after
    // another from offset 0, each group and the image named name. False when no block
    // holds data.
    bool ReadBlocks(const std::vector<TapeBlock>& blocks, const std::string& name);

    // Why the last read failed ("" after a success).
    const std::string& GetReadError() const { return read_error_; }

    // Writes the image as a P6T file: the blocks' data one after another, then the footer.
    bool WriteP6T(const std::string& path) const;
    // The footer WriteP6T writes, with the blocks' offsets as laid out there.
    P6TFooter Footer() const;

    // Playback.
    void Rewind();
    void SetBoost(int factor);
    bool TickSilence();
    bool TickPilot();
    BYTE NextByte();
    int GetCount() const;
    int GetSize() const;
    void SetCount(int n);

    // The image.
    const char* GetName() const { return name_; }
    int GetVersion() const { return version_; }
    bool IsAutoStart() const { return autostart_; }
    int GetBASIC() const { return basic_mode_; }
    int GetPage() const { return page_; }
    // The start command, at most StartCommandMax bytes.
    const std::vector<BYTE>& GetStartCommand() const { return command_; }
    int GetStartCommandLength() const { return static_cast<int>(command_.size()); }
    const std::vector<BYTE>& GetExtension() const { return extension_; }
    int GetGroupCount() const { return static_cast<int>(groups_.size()); }
    const Group& GetGroup(int index) const { return groups_[index]; }

    // The playback position.
    int GetCurrentGroup() const { return group_; }
    int GetCurrentBlock() const { return block_; }
    int GetSilenceWait() const { return swait_; }
    int GetPilotWait() const { return pwait_; }

    // Save state: section "P6T", "Counter", "swait", "pwait".
    bool DokoLoad(cIni* ini) override;
    bool DokoSave(cIni* ini) override;
    doko::Section DokoSection();

private:
    enum class Parse { Ok, NotP6T, Refused };

    Parse ParseP6T(std::span<const BYTE> file);
    bool TakeRaw(std::span<const BYTE> file, const std::string& path);
    bool Refuse(const std::string& why);
    void Clear();
    void LoadCountdowns();
    const Block* CurrentBlock() const;

    char name_[17] = {};
    int version_ = 0;
    bool autostart_ = false;
    int basic_mode_ = 1;
    int page_ = 1;
    std::vector<BYTE> command_;
    std::vector<BYTE> extension_;
    std::vector<Group> groups_;

    int group_ = 0;
    int block_ = 0;
    int index_ = 0;  // the next byte of the current block
    int swait_ = 0;  // silence steps left
    int pwait_ = 0;  // pilot steps left
    int factor_ = 1;

    int counter_ = 0;  // "Counter" as the save-state field list reads and writes it
    std::string read_error_;
};
