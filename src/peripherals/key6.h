// The keyboard device "KEYB": host key and joystick events become the state of the P6 key
// matrix; once per frame the matrix is scanned and a newly pressed key is turned into a P6
// character code for the sub-CPU.
//
// Threads: UpdateKey, SetJoyState, SetBlockPresses and ReleaseAllKeys may be called from the
// main thread while the emulation thread runs. They only queue whole-key changes, which
// ScanMatrix applies in order at its start; everything else runs on the emulation thread (or
// while it is stopped). SetKeyTable and Init belong to the machine's build.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "base/keycodes.h"
#include "core/device.h"
#include "peripherals/keynames.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class KEY6 : public P6DEVICE, public IDoko {
public:
    static constexpr int MatrixSize = 32;
    // Scan kinds handed to the sub-CPU.
    enum : int { KIND_NORMAL = 0, KIND_STOP = 1, KIND_GRAPH = 2, KIND_SPECIAL = 4 };
    // GetIndicators bits.
    enum : int { IND_HIRAGANA = 1, IND_KATAKANA = 2, IND_CAPS = 4 };

    // Where a scanned key goes: the sub-CPU's key request (SUB6::RequestKeyIntr) with the
    // scan kind and the P6 character code; false when it was not taken.
    using KeySink = std::function<bool(int kind, BYTE code)>;

    // id: "KEYB". The keyboard has no events; sche may be null. An empty sink drops the keys.
    KEY6(VM6* vm, DeviceID id, cSche* sche, KeySink to_sub);
    ~KEY6() override;

    // Clears the latches; repeat != 0 turns the host's key repeat on with that interval in ms
    // (through the hook, which the desktop program connects to the host layer).
    void Init(int repeat);
    void SetKeyRepeatHook(std::function<void(int)> hook) { key_repeat_ = std::move(hook); }
    // The interval given to the last Init (0: off), for a layer that sets the host's repeat
    // itself.
    int GetKeyRepeat() const { return repeat_; }
    // Pairs (host key code, P6 key code) up to the end pair (host code K_LAST) or the end of the
    // list; pairs with codes out of range are skipped.
    void SetKeyTable(std::span<const KeyMapEntry> pairs);

    // Main thread (or any thread): queue a host key event or the two joystick bytes.
    void UpdateKey(int hostkey, bool pressed);
    void SetJoyState(BYTE joy1, BYTE joy2);
    // While on, key presses and joystick presses are dropped but releases still reach the
    // matrix, so that a key let go during auto-typing or a replay does not stay down.
    void SetBlockPresses(bool on) { block_presses_.store(on); }
    bool ArePressesBlocked() const { return block_presses_.load(); }
    // Queues the release of every key and joystick direction (e.g. when a replay ends and
    // leaves its last matrix behind). The next scan sees no new press from it.
    void ReleaseAllKeys();

    // Emulation thread: applies the queued changes, then scans; true when the matrix changed.
    bool ScanMatrix();
    int GetMatrixSize() const { return MatrixSize; }
    BYTE* GetLiveMatrix() { return P6Matrix; }
    const BYTE* GetScanCopy() const { return P6Mtrx; }

    // Bit 0 SHIFT, 1 STOP, 2 UP, 3 DOWN, 4 RIGHT, 5 LEFT, 7 SPACE; 1 = pressed (last scan).
    BYTE GetGameKeys() const;
    // Joystick byte of P6 joystick index & 1 (active low, last scan).
    BYTE GetJoyState(int index) const { return P6Mtrx[14 + (index & 1)]; }
    // 1 hiragana, 2 katakana (kana mode on), plus 4 with CAPS.
    int GetIndicators() const;
    void ToggleKana() { ON_KANA = !ON_KANA; }
    void ToggleKatakana() { ON_KKANA = !ON_KKANA; }

    bool IsKana() const { return ON_KANA; }
    bool IsKatakana() const { return ON_KKANA; }
    bool IsCaps() const { return ON_CAPS; }
    bool IsStop() const { return ON_STOP; }
    // The matrix position of a host key under the current map, 0 when it has none.
    BYTE PositionOf(int hostkey) const;

    // Section "KEY".
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

protected:
    int K6Table[kHostKeyCount];
    BYTE MatTable[kP6KeyCount];

private:
    struct Change {
        enum Kind : BYTE { Key, Joy, JoyRelease, ReleaseAll } kind;
        BYTE a;  // key: matrix row; joystick: byte 14
        BYTE b;  // key: bit mask; joystick: byte 15
        bool pressed;
    };
    static constexpr size_t MaxQueued = 4096;

    void Push(const Change& c);
    void ApplyQueued();
    void Apply(const Change& c);

    bool ON_SHIFT = false, ON_GRAPH = false, ON_CTRL = false;
    bool ON_KANA = false, ON_KKANA = false, ON_STOP = false, ON_CAPS = false;
    BYTE P6Matrix[MatrixSize];
    BYTE P6Mtrx[MatrixSize];

    const KeySink to_sub_;
    std::function<void(int)> key_repeat_;
    int repeat_ = 0;
    std::atomic<bool> block_presses_{false};
    std::mutex queue_lock_;
    std::vector<Change> queue_;
    std::vector<Change> work_;
};

// PC-6001: no MODE and CAPS keys.
class KEY60 : public KEY6 {
public:
    KEY60(VM6* vm, DeviceID id, cSche* sche, KeySink to_sub);
};
