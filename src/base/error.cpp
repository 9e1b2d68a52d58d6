/*
 * Keeps one process-wide error state, a code plus an optional detail string, and turns it into
 * Japanese text for the user. Both SetError forms end in the two-argument one, which replaces code
 * and detail together under the mutex, so a new error drops the old detail. Readers load the code
 * from the atomic without locking but copy the string under the lock.
 */
#include "base/error.h"

#include <atomic>
#include <mutex>

namespace Error {
namespace {

// Indexed by Errno value, so the entries must keep the enum's order; an enumerator added without a
// message leaves a null pointer in the last place.
const char* const kMessages[ErrCount] = {
    "エラーはありません",
    "原因不明のエラーが発生しました",
    "メモリの確保に失敗しました",
    "指定された機種のROMイメージが見つからないため機種を変更しました\n設定を確認してください",
    "ROMイメージが見つかりません\n設定を確認してください",
    "ROMイメージのサイズが不正です",
    "ROMイメージのCRCが不正です",
    "ライブラリの初期化に失敗しました",
    "初期化に失敗しました\n設定を確認してください",
    "フォントの読込みに失敗しました",
    "フォントファイルの作成に失敗しました",
    "INIファイルの読込みに失敗しました\nデフォルト設定で起動します",
    "INIファイルの読込みに失敗しました",
    "INIファイルの保存に失敗しました",
    "TAPEイメージのマウントに失敗しました",
    "DISKイメージのマウントに失敗しました",
    "拡張ROMイメージのマウントに失敗しました",
    "どこでもLOADに失敗しました",
    "どこでもSAVEに失敗しました",
    "どこでもLOADに失敗しました\n保存時とTANPOPOのバージョンが異なります",
    "リプレイ再生に失敗しました",
    "リプレイ記録に失敗しました",
    "リプレイデータがありません",
};

// Shared by all threads; atomic so that a read from another thread is never torn.
std::atomic<int> current{ErrNone};
std::mutex detail_lock;
std::string current_detail;

}  // namespace

Errno SetError(int code) { return SetError(code, std::string()); }

Errno SetError(int code, const std::string& detail) {
    // ErrCount itself (23) also becomes ErrUnknown, which keeps `current` a valid index into
    // kMessages.
    if (code < 0 || code >= ErrCount) code = ErrUnknown;
    std::lock_guard<std::mutex> guard(detail_lock);
    current_detail = detail;
    current.store(code, std::memory_order_relaxed);
    return static_cast<Errno>(code);
}

std::string GetErrorDetail() {
    std::lock_guard<std::mutex> guard(detail_lock);
    return current_detail;
}

std::string GetErrorMessage() {
    std::string text = GetErrorText();
    const std::string detail = GetErrorDetail();
    if (!detail.empty()) text += "\n" + detail;
    return text;
}

Errno GetError() { return static_cast<Errno>(current.load(std::memory_order_relaxed)); }

const char* ErrorText(int code) {
    if (code < 0 || code >= ErrCount) code = ErrUnknown;
    return kMessages[code];
}

const char* GetErrorText() { return ErrorText(GetError()); }

}  // namespace Error
