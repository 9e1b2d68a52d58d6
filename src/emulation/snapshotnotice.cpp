/*
 * Carries one snapshot result between two threads: Take fills pending_, ok_ and text_ under lock_,
 * and Show empties them under the same lock. The caption fields are not locked, so Show and
 * Decorate must stay on one thread.
 */
#include "emulation/snapshotnotice.h"

#include <cstdio>

#include "core/hostif.h"
#include "emulation/scr6.h"

bool SnapshotNotice::Take(SCR6& screen, const std::string& folder) {
    const bool ok = screen.Snapshot(folder);
    const std::string failed = "スナップショットの保存に失敗しました\n";
    std::string text;
    switch (screen.LastSnapshotResult()) {
    case SCR6::SnapshotResult::Saved: text = screen.LastSnapshotPath(); break;
    case SCR6::SnapshotResult::NoFolder: text = failed + "フォルダがありません: " + folder; break;
    case SCR6::SnapshotResult::NoFreeName:
        text = failed + "空いているファイル名がありません (TNP001.png - TNP999.png): " + folder;
        break;
    case SCR6::SnapshotResult::NoPicture: text = failed + "画面がありません"; break;
    case SCR6::SnapshotResult::WriteFailed: text = failed + "書き込めません: " + screen.LastSnapshotPath(); break;
    }
    // The text is built before locking, so the lock is held briefly. A second Take before Show
    // replaces the first outcome.
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = true;
    ok_ = ok;
    text_ = std::move(text);
    return ok;
}

void SnapshotNotice::Show(IHost& host) {
    bool ok;
    std::string text;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!pending_) return;
        pending_ = false;
        ok = ok_;
        text = std::move(text_);
    }
    // The lock is already released, so an open message box cannot hold up Take.
    if (!ok) {
        host.ShowMessage(text, "Error", MsgIconWarning);
        return;
    }
    std::fprintf(stderr, "snapshot: saved %s\n", text.c_str());
    caption_note_ = "  スナップショット: " + text;
    // The next three Decorate calls carry the note; the fourth returns the caption bare.
    caption_updates_ = CaptionUpdates;
    if (!caption_.empty()) host.SetCaption(caption_ + caption_note_);
}

std::string SnapshotNotice::Decorate(const std::string& caption) {
    caption_ = caption;
    if (caption_updates_ <= 0) return caption;
    --caption_updates_;
    return caption + caption_note_;
}
