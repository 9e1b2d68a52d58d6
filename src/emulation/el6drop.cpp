// Files dropped on the window.
#include <string>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/mediafile.h"
#include "machine/vm6.h"
#include "memory/mem6.h"

void EL6::Notify(const std::string& text) {
    note_ = text;
    note_updates_ = 3;
    host_->SetCaption(cfg_->GetCaption() + "  " + text);
}

void EL6::OpenDroppedFile(const std::string& path) {
    const MediaFile media = ClassifyDroppedFile(path);
    const std::string name = FileNamePart(path);
    switch (media.kind) {
    case MediaKind::Tape:
        if (MountTape(path)) {  // a failure sets the tape error, reported by the event loop
            cfg_->AddRecentFile(CFG6::Recent::Tape, path);
            Notify("TAPE: " + name);
        }
        break;
    case MediaKind::ExtRom:
        host_->ShowMessage("拡張ROMを挿入してリセットします。", "リセット確認", MsgIconInformation | MsgOk);
        if (vm_->mem->MountExtRom(path)) {
            reset_requested_ = true;
            Notify("拡張ROM: " + name);
        } else {
            Error::SetError(Error::ErrExtRomMount);
        }
        break;
    case MediaKind::Text:
        if (StartAutoTypeFile(path))
            Notify("打込み代行: " + name);
        else
            Error::SetError(Error::ErrUnknown);
        break;
    case MediaKind::Refused: host_->ShowMessage(media.message, "ファイル", MsgIconWarning | MsgOk); break;
    }
}
