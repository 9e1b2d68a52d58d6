// The machine's ten breakpoint slots, checked by the CPU on every access and by the
// emulation layer after every instruction while any slot is in use.
#pragma once

#include <cstdint>

class BreakPoints {
public:
    enum Kind { BP_NONE = 0, BP_PC, BP_READ, BP_WRITE, BP_IN, BP_OUT, BP_KINDS };
    static constexpr int kSlots = 10;

    BreakPoints() { Clear(); }

    void Clear();
    bool AnySet() const { return kind_mask_ != 0; }

    // The first slot of this kind whose address equals value's low 16 bits fires: it records
    // the hit and raises the request flag. Costs one test while no slot of the kind is set.
    bool Check(int kind, int value, int data, int extra) {
        if (!(kind_mask_ & (1u << (kind & 31)))) return false;
        return CheckSlots(kind, value, data, extra);
    }

    void ClearHit();
    int GetKind(int slot) const { return InRange(slot) ? slots_[slot].kind : BP_NONE; }
    uint16_t GetAddress(int slot) const { return InRange(slot) ? slots_[slot].address : 0; }
    void SetKind(int slot, int kind);
    void SetAddress(int slot, uint16_t address);

    bool IsRequested() const { return request_; }
    void ClearRequest() { request_ = false; }
    int GetHitSlot() const { return hit_slot_; }
    int GetHitNumber() const { return hit_number_; }
    uint16_t GetHitAddress() const { return hit_address_; }
    uint8_t GetHitData() const { return hit_data_; }
    int GetHitExtra() const { return hit_extra_; }

private:
    struct Slot {
        int kind = BP_NONE;
        uint16_t address = 0;
    };
    static bool InRange(int slot) { return slot >= 0 && slot < kSlots; }
    bool CheckSlots(int kind, int value, int data, int extra);
    void UpdateMask();

    Slot slots_[kSlots];
    unsigned kind_mask_ = 0;  // bit n: some slot has kind n
    int hit_number_ = 0;
    uint16_t hit_address_ = 0;
    uint8_t hit_data_ = 0;
    int hit_extra_ = 0;
    bool request_ = false;
    int hit_slot_ = 0;
};
