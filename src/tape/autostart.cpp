#include "tape/autostart.h"

namespace {

constexpr BYTE kPause = 0x17;
constexpr BYTE kReturn = 0x0D;
constexpr BYTE kReturnWaitRelay = 0x0A;
constexpr BYTE kGraphic = 0x14;

// The answers before the start command: the mode and page questions of each model's BASIC.
std::vector<BYTE> Prefix(const AutoStartRequest& r) {
    const BYTE mode = static_cast<BYTE>('0' + r.basic_mode);
    const BYTE page = static_cast<BYTE>('0' + r.pages);
    switch (r.model) {
    case 60: return {page, kReturn};
    case 62:
    case 66: {
        const bool disk_basic = r.basic_mode >= 3 && r.basic_mode <= 5;
        const bool asks_files = r.model == 62 ? r.has_drives : r.drive1_loaded;
        if (disk_basic && asks_files) return {kPause, 0x32, mode, kPause, 0x14, kReturn, page, kReturn, kPause, 0x6E};
        if (disk_basic) return {kPause, 0x32, mode, kPause, 0x14, page, kReturn, kPause, 0x6E};
        return {kPause, 0x32, mode, kPause, 0x14, page, kReturn, kPause, kReturnWaitRelay};
    }
    default: return {};  // 64 and 68 start their BASIC without questions
    }
}

}  // namespace

std::vector<BYTE> ComposeAutoStart(const AutoStartRequest& request, bool* truncated) {
    std::vector<BYTE> text = Prefix(request);
    if (truncated) *truncated = false;
    for (size_t i = 0; i < request.command.size();) {
        // A pause or a graphic character is two bytes that stay together.
        const size_t len = (request.command[i] == kPause || request.command[i] == kGraphic) ? 2 : 1;
        if (text.size() + len > AutoStartCapacity) {
            if (truncated) *truncated = true;
            break;
        }
        for (size_t k = 0; k < len && i + k < request.command.size(); k++) text.push_back(request.command[i + k]);
        i += len;
    }
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == 0) {
            text.resize(i);
            break;
        }
    }
    return text;
}
