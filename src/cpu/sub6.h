// The sub-CPU "8049" at the level of its protocol with the main CPU: pending requests (key,
// tape byte, joystick answer) become an interrupt vector and an optional data byte written
// into the 8255's port A from the peripheral side; bytes the main CPU writes into port A are
// commands (or tape save data after command 38H).
//
// It reaches the 8255 through the sub bus and runs on the machine's scheduler; the bus, the
// interrupt controller, the keyboard and the main-memory reader arrive at construction, the
// tape devices plug in through their hooks.
#pragma once

#include <functional>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class INT6;
class KEY6;
class PortBus6;

class SUB6 : public P6DEVICE, public IDoko {
public:
    enum : int { EID_POLL = 1, EID_VECTOR = 2, EID_DATA = 3 };
    // IntrFlag bits: the requests waiting for delivery.
    enum : int {
        IR_STOP = 0x01,         // STOP while the tape is on: vector 0EH alone
        IR_UNUSED_10H = 0x02,   // vector 10H alone (no source)
        IR_TAPE_BYTE = 0x04,    // tape byte: vector 08H + data
        IR_UNUSED_12H = 0x08,   // vector 12H alone (no source)
        IR_SPECIAL_KEY = 0x10,  // special or GRAPH key, STOP with the tape idle: vector 14H + code
        IR_KEY = 0x20,          // ordinary key: vector 02H + code
        IR_SERIAL_BYTE = 0x40,  // serial byte: vector 00H + data (no source)
        IR_GAME_KEYS = 0x80,    // game keys: vector 16H + data
    };
    // Status8049, low byte: the request being delivered (0 idle), one state per request; a
    // request without data waits in DS_VECTOR_ONLY once its vector is out.
    enum : int {
        DS_IDLE = 0,
        DS_STOP = 1,
        DS_UNUSED_10H = 2,
        DS_SPECIAL_KEY = 3,
        DS_KEY = 4,
        DS_TAPE_BYTE = 5,
        DS_UNUSED_12H = 6,
        DS_SERIAL_BYTE = 7,
        DS_GAME_KEYS = 8,
        DS_VECTOR_ONLY = 9,
        DS_MASK = 0xFF,
    };
    enum : int { ST_SAVEDATA = 0x200 };  // Status8049: the next byte from the main CPU is tape data

    // What the sub-CPU needs of the tape reader and writer, which plug in here; every hook
    // left empty does nothing (BoostUp reads as off).
    struct TapeHooks {
        std::function<bool()> is_boost_up;       // the reader's BoostUp option
        std::function<void()> open_save;         // command 39H
        std::function<void()> close_save;        // command 3AH
        std::function<void(BYTE)> write_save;    // a byte after command 38H
        std::function<void(int)> set_save_baud;  // 600 or 1200
    };

    // What the sub-CPU reaches; nothing is owned. A null pointer or an empty reader leaves
    // that part out (the bus then reads FFH, memory reads 0).
    struct Wiring {
        PortBus6* bus = nullptr;                // the sub bus: the 8255's peripheral side
        INT6* intr = nullptr;                   // takes the request bit IREQ_8049
        KEY6* key = nullptr;                    // game keys and the KANA toggles
        std::function<BYTE(WORD)> read_memory;  // main memory (0FA19H is checked with BoostUp)
    };

    // id: "8049".
    SUB6(VM6* vm, DeviceID id, cSche* sche, Wiring wiring);
    ~SUB6() override;

    void SetTapeHooks(TapeHooks hooks) { tape_ = std::move(hooks); }

    // Clears the state and (re)starts the 300 us poll.
    void Reset();
    void EventCallback(int id, int remaining) override;

    // The 8255 has a byte from the main CPU in its output buffer (its data-from-main hook).
    void OnDataFromMain();
    virtual void ExecCommand(BYTE cmd);

    // A key from the keyboard scan or the auto-typing. kind bit 0: STOP; bits 1..2: GRAPH held
    // or a special key; 0: ordinary key. False when the key was not taken (a key or STOP
    // request is still pending): the caller may offer it again later.
    bool RequestKeyIntr(int kind, BYTE code);
    // A tape byte from the reader; false when it was dropped (not loading, or one pending).
    bool RequestCmtIntr(BYTE data);
    bool IsReadyForCmtByte();
    // 0 stopped, 1 loading, 2 saving.
    int GetCmtStatus() const { return CmtStatus; }

    // Section "8049" with the records of events 1..3.
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

    // Views for the debugger and the tests.
    int GetStatus8049() const { return Status8049; }
    int GetIntrFlag() const { return IntrFlag; }
    BYTE GetKeyCode() const { return KeyCode; }
    BYTE GetJoyCode() const { return JoyCode; }

protected:
    // The commands both models know.
    void ExecCommonCommand(BYTE cmd);
    void JoystickRequest();

    KEY6* const key_;

private:
    void Poll();
    void SendVector();
    void SendData();
    BYTE SubIn(int port);
    void SubOut(int port, BYTE data);
    void RaiseIntr(bool on);
    void StartPoll();
    // Brings a loaded state back to one a running sub-CPU can be in.
    void PostLoad();

    PortBus6* const bus_;
    INT6* const intr_;
    TapeHooks tape_;
    const std::function<BYTE(WORD)> read_mem_;

    int CmtStatus = 0;
    int Status8049 = 0;
    int IntrFlag = 0;
    BYTE KeyCode = 0;
    BYTE JoyCode = 0;
    BYTE CmtData = 0;
    BYTE SioData = 0;
};

// PC-6001: no KANA commands.
class SUB60 : public SUB6 {
public:
    using SUB6::SUB6;
    void ExecCommand(BYTE cmd) override;
};

// PC-6001mkII and later: adds the KANA and katakana toggles (04H, 05H).
class SUB62 : public SUB6 {
public:
    using SUB6::SUB6;
    void ExecCommand(BYTE cmd) override;
};
