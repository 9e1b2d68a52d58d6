/*
 * Keeps the slot settings and the record of the latest hit. SetKind rebuilds the mask that the
 * inline Check tests first, so CheckSlots runs just for kinds in use.
 */
#include "debugger/breakpoints.h"

void BreakPoints::Clear() {
    for (Slot& s : slots_) s = Slot();
    kind_mask_ = 0;
    ClearHit();
    request_ = false;
    hit_slot_ = 0;
}

void BreakPoints::ClearHit() {
    hit_number_ = 0;
    hit_address_ = 0;
    hit_data_ = 0;
    hit_extra_ = 0;
}

void BreakPoints::SetKind(int slot, int kind) {
    if (!InRange(slot)) return;
    // An unknown kind empties the slot, which also keeps the shift in UpdateMask in range.
    slots_[slot].kind = (kind > BP_NONE && kind < BP_KINDS) ? kind : BP_NONE;
    UpdateMask();
}

void BreakPoints::SetAddress(int slot, uint16_t address) {
    if (InRange(slot)) slots_[slot].address = address;
}

void BreakPoints::UpdateMask() {
    kind_mask_ = 0;
    for (const Slot& s : slots_)
        if (s.kind != BP_NONE) kind_mask_ |= 1u << s.kind;
}

bool BreakPoints::CheckSlots(int kind, int value, int data, int extra) {
    for (int i = 0; i < kSlots; ++i) {
        if (slots_[i].kind != kind || slots_[i].address != static_cast<uint16_t>(value)) continue;
        // One-based, while hit_slot_ is zero-based: slot 0 reports number 1.
        hit_number_ = i + 1;
        hit_address_ = static_cast<uint16_t>(value);
        hit_data_ = static_cast<uint8_t>(data);
        hit_extra_ = extra;
        request_ = true;
        hit_slot_ = i;
        return true;
    }
    return false;
}
