/*
 * Delivers requests to the main CPU one at a time through port A and carries out the commands it
 * sends back. Request methods set bits in IntrFlag; Poll picks one when Status8049 is zero,
 * SendVector writes its vector and raises the interrupt, and SendData writes the data byte, if
 * there is one, and returns to idle. Both sending steps repeat until the input buffer is empty.
 * Status8049 holds the delivery state in its low byte and the wait for a tape save byte above it,
 * so the two can overlap.
 */
#include "cpu/sub6.h"

#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/intr.h"
#include "peripherals/key6.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {

const char* const SECTION = "8049";

// Sub-bus ports of the 8255.
constexpr int PORT_A = 0;
constexpr int PORT_IBF = 3;

struct Delivery {
    int bit;
    int state;
};
// Poll order.
constexpr Delivery kPriority[] = {
    {SUB6::IR_GAME_KEYS, SUB6::DS_GAME_KEYS},
    {SUB6::IR_STOP, SUB6::DS_STOP},
    {SUB6::IR_UNUSED_10H, SUB6::DS_UNUSED_10H},
    {SUB6::IR_TAPE_BYTE, SUB6::DS_TAPE_BYTE},
    {SUB6::IR_UNUSED_12H, SUB6::DS_UNUSED_12H},
    {SUB6::IR_SPECIAL_KEY, SUB6::DS_SPECIAL_KEY},
    {SUB6::IR_KEY, SUB6::DS_KEY},
    {SUB6::IR_SERIAL_BYTE, SUB6::DS_SERIAL_BYTE},
};
// Vector of each delivery state, DS_STOP to DS_GAME_KEYS.
constexpr BYTE kVector[SUB6::DS_GAME_KEYS + 1] = {
    0,     // idle
    0x0E,  // DS_STOP
    0x10,  // DS_UNUSED_10H
    0x14,  // DS_SPECIAL_KEY
    0x02,  // DS_KEY
    0x08,  // DS_TAPE_BYTE
    0x12,  // DS_UNUSED_12H
    0x00,  // DS_SERIAL_BYTE
    0x16,  // DS_GAME_KEYS
};

}  // namespace

SUB6::SUB6(VM6* vm, DeviceID id, cSche* sche, Wiring wiring)
    : P6DEVICE(vm, id, sche),
      key_(wiring.key),
      bus_(wiring.bus),
      intr_(wiring.intr),
      read_mem_(std::move(wiring.read_memory)) {}

// The scheduler goes with the machine and may be gone already; its entries are not touched.
SUB6::~SUB6() = default;

void SUB6::StartPoll() {
    if (sche) sche->Add(this, EID_POLL, 300, cSche::EV_REPEAT | cSche::EV_US);
}

void SUB6::Reset() {
    CmtStatus = 0;
    Status8049 = 0;
    IntrFlag = 0;
    KeyCode = JoyCode = CmtData = SioData = 0;
    if (sche) {
        // A delivery cut short by the reset would only finish an idle cycle; drop it.
        sche->Delete(this, EID_VECTOR);
        sche->Delete(this, EID_DATA);
    }
    StartPoll();
}

// Without a bus, FFH also reads as a full input buffer, so SendVector and SendData keep waiting
// and IsReadyForCmtByte stays false.
BYTE SUB6::SubIn(int port) { return bus_ ? bus_->In(port) : 0xFF; }

void SUB6::SubOut(int port, BYTE data) {
    if (bus_) bus_->Out(port, data);
}

void SUB6::RaiseIntr(bool on) {
    if (!intr_) return;
    if (on)
        intr_->ReqIntr(INT6::IREQ_8049);
    else
        intr_->CancelIntr(INT6::IREQ_8049);
}

void SUB6::EventCallback(int id, int) {
    switch (id) {
    case EID_POLL: Poll(); break;
    case EID_VECTOR: SendVector(); break;
    case EID_DATA: SendData(); break;
    default: break;
    }
}

void SUB6::Poll() {
    // A nonzero high part also stops new deliveries: after command 38H nothing starts until the
    // save byte has arrived.
    if (Status8049 != 0 || IntrFlag == 0) return;
    for (const Delivery& d : kPriority) {
        // With IntrFlag at 24H, a tape byte and a key, the tape byte goes first and the key's bit
        // waits for a later poll.
        if (IntrFlag & d.bit) {
            Status8049 = d.state;
            // Repeating makes the event its own retry: SendVector returns early while the buffer
            // is full and deletes the event once it can proceed.
            sche->Add(this, EID_VECTOR, 15, cSche::EV_REPEAT | cSche::EV_STATE);
            return;
        }
    }
}

// Status8049 keeps its high byte (the tape-data wait of command 38H) through a delivery, so a
// save byte the main CPU writes while a key is being delivered is not taken for a command.
void SUB6::SendVector() {
    if (SubIn(PORT_IBF) != 0) return;  // the main CPU has not read the last byte yet
    sche->Delete(this, EID_VECTOR);
    int state = Status8049 & DS_MASK;
    const int high = Status8049 & ~DS_MASK;
    switch (state) {
    case DS_STOP: IntrFlag &= ~IR_STOP; break;
    case DS_UNUSED_10H: IntrFlag &= ~IR_UNUSED_10H; break;
    case DS_UNUSED_12H: IntrFlag &= ~IR_UNUSED_12H; break;
    default: break;
    }
    if (state >= DS_STOP && state <= DS_GAME_KEYS) {
        const BYTE vector = kVector[state];
        // These requests have no data byte, so their bit is already cleared above. DS_VECTOR_ONLY
        // makes SendData finish without writing anything. The vector is looked up first, because
        // that state lies outside the table.
        if (state == DS_STOP || state == DS_UNUSED_10H || state == DS_UNUSED_12H) {
            state = DS_VECTOR_ONLY;
            Status8049 = high | state;
        }
        // The vector goes out before the request, since the interrupt controller reads port A to
        // obtain it.
        SubOut(PORT_A, vector);
        RaiseIntr(true);
    }
    sche->Add(this, EID_DATA, 15, cSche::EV_REPEAT | cSche::EV_STATE);
}

void SUB6::SendData() {
    if (SubIn(PORT_IBF) != 0) return;
    sche->Delete(this, EID_DATA);
    // The vector has been read by now, perhaps without an interrupt being taken. A request still
    // standing would make IntrCheck take the data byte below for a vector.
    RaiseIntr(false);
    switch (Status8049 & DS_MASK) {
    case DS_SPECIAL_KEY:
        SubOut(PORT_A, KeyCode);
        // Cleared only once the code is written: until then the bit makes RequestKeyIntr refuse
        // new keys, which would overwrite KeyCode.
        IntrFlag &= ~IR_SPECIAL_KEY;
        break;
    case DS_KEY:
        SubOut(PORT_A, KeyCode);
        IntrFlag &= ~IR_KEY;
        break;
    case DS_TAPE_BYTE:
        SubOut(PORT_A, CmtData);
        IntrFlag &= ~IR_TAPE_BYTE;
        break;
    case DS_SERIAL_BYTE:
        SubOut(PORT_A, SioData);
        IntrFlag &= ~IR_SERIAL_BYTE;
        break;
    case DS_GAME_KEYS:
        SubOut(PORT_A, JoyCode);
        IntrFlag &= ~IR_GAME_KEYS;
        break;
    // SendVector replaces these three states with DS_VECTOR_ONLY, so they arrive here only from a
    // loaded state.
    case DS_STOP: IntrFlag &= ~IR_STOP; break;
    case DS_UNUSED_10H: IntrFlag &= ~IR_UNUSED_10H; break;
    case DS_UNUSED_12H: IntrFlag &= ~IR_UNUSED_12H; break;
    default: break;
    }
    // Drops the delivery state but keeps a wait for a save byte: 204H becomes 200H.
    Status8049 &= ~DS_MASK;
}

void SUB6::OnDataFromMain() {
    const BYTE data = SubIn(PORT_A);
    const int high = Status8049 & ~DS_MASK;
    if (high == 0) {
        ExecCommand(data);
    } else if (high == ST_SAVEDATA) {
        if (tape_.write_save) tape_.write_save(data);
        // The wait covers a single byte, so every saved byte needs its own 38H before it; the next
        // byte is a command again.
        Status8049 &= DS_MASK;
    }
}

void SUB6::ExecCommand(BYTE cmd) { ExecCommonCommand(cmd); }

void SUB6::JoystickRequest() {
    // While an answer is pending, a repeated command keeps the first sample. The keys are read
    // when the command arrives, not when the answer is delivered.
    if (IntrFlag & IR_GAME_KEYS) return;
    IntrFlag |= IR_GAME_KEYS;
    JoyCode = key_ ? key_->GetGameKeys() : 0;
}

void SUB6::ExecCommonCommand(BYTE cmd) {
    switch (cmd) {
    case 0x06: JoystickRequest(); break;
    case 0x19: CmtStatus = 1; break;
    case 0x1A: CmtStatus = 0; break;
    case 0x38: Status8049 |= ST_SAVEDATA; break;
    case 0x39:
        if (tape_.open_save) tape_.open_save();
        // The status changes even when no hook is set, and it makes STOP raise its own vector in
        // RequestKeyIntr.
        CmtStatus = 2;
        break;
    case 0x3A:
        CmtStatus = 0;
        if (tape_.close_save) tape_.close_save();
        break;
    case 0x3D:
        if (tape_.set_save_baud) tape_.set_save_baud(600);
        break;
    case 0x3E:
        if (tape_.set_save_baud) tape_.set_save_baud(1200);
        break;
    default: break;
    }
}

// 04H and 05H fall through to the common commands, which ignore them.
void SUB60::ExecCommand(BYTE cmd) { ExecCommonCommand(cmd); }

void SUB62::ExecCommand(BYTE cmd) {
    switch (cmd) {
    case 0x04:
        if (key_) key_->ToggleKana();
        break;
    case 0x05:
        if (key_) key_->ToggleKatakana();
        break;
    default: ExecCommonCommand(cmd); break;
    }
}

bool SUB6::RequestKeyIntr(int kind, BYTE code) {
    // All four kinds share KeyCode, so only one may be pending.
    if (IntrFlag & (IR_STOP | IR_UNUSED_10H | IR_SPECIAL_KEY | IR_KEY)) return false;
    // STOP wins over the other bits and ignores the given code. With the tape on it sends vector
    // 0EH alone, and the 03H stored here is not transmitted; with the tape idle it sends 14H and
    // then FAH.
    if (kind & 1) {
        if (CmtStatus != 0) {
            IntrFlag |= IR_STOP;
            KeyCode = 0x03;
        } else {
            IntrFlag |= IR_SPECIAL_KEY;
            KeyCode = 0xFA;
        }
    } else if (kind & 6) {
        IntrFlag |= IR_SPECIAL_KEY;
        KeyCode = code;
    } else {
        IntrFlag |= IR_KEY;
        KeyCode = code;
    }
    return true;
}

bool SUB6::RequestCmtIntr(BYTE data) {
    if (CmtStatus != 1 || (IntrFlag & IR_TAPE_BYTE)) return false;
    IntrFlag |= IR_TAPE_BYTE;
    CmtData = data;
    return true;
}

bool SUB6::IsReadyForCmtByte() {
    // Stricter than RequestCmtIntr, which accepts a byte during another delivery: here the sub-CPU
    // must be idle and the input buffer empty as well.
    if (Status8049 != 0 || CmtStatus != 1 || (IntrFlag & IR_TAPE_BYTE)) return false;
    if (SubIn(PORT_IBF) != 0) return false;
    if (tape_.is_boost_up && tape_.is_boost_up()) {
        // With BoostUp on, bit 1 of this memory byte holds the tape back; without a memory reader
        // the bit counts as clear.
        const BYTE flags = read_mem_ ? read_mem_(0xFA19) : 0;
        if (flags & 0x02) return false;
    }
    return true;
}

doko::Section SUB6::DokoSection() {
    using F = doko::Field<SUB6>;
    static constexpr F fields[] = {
        F::Dec<&SUB6::CmtStatus>("CmtStatus", 0, 2),
        F::Dec<&SUB6::Status8049>("Status8049", 0, 0x7FFFFFFF),
        F::Hex8<&SUB6::IntrFlag>("IntrFlag", 0, 0xFFFFFFFFLL),
        F::Hex2<&SUB6::KeyCode>("KeyCode"),
        F::Hex2<&SUB6::JoyCode>("JoyCode"),
        F::Hex2<&SUB6::CmtData>("CmtData"),
        F::Hex2<&SUB6::SioData>("SioData"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    if (sche) s.Add(sche->EventRecords(this, {EID_POLL, EID_VECTOR, EID_DATA}));
    return s;
}

bool SUB6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool SUB6::DokoLoad(cIni* ini) {
    if (!sche || !DokoSection().Load(ini)) return false;
    PostLoad();
    return true;
}

// Values a running sub-CPU cannot reach are normalised so that delivery goes on: an unknown
// delivery state, or one whose delivery event is missing, becomes idle; only the request bits
// that exist are kept; the poll is restarted when absent.
void SUB6::PostLoad() {
    auto has_event = [this](int id) {
        cSche::EventRecord rec;
        rec.device = this;
        rec.id = id;
        return sche->GetEventRecord(rec) && rec.active;
    };
    int state = Status8049 & DS_MASK;
    int high = Status8049 & ~DS_MASK;
    if (high != ST_SAVEDATA) high = 0;
    // A delivery state without an event would never end, and Poll would start nothing more. For
    // example, 20CH becomes 200H: state 12 is unknown, but the save wait is kept.
    if (state > DS_VECTOR_ONLY || (state != DS_IDLE && !has_event(EID_VECTOR) && !has_event(EID_DATA))) state = DS_IDLE;
    if (!has_event(EID_POLL)) StartPoll();
    Status8049 = high | state;
    IntrFlag &= 0xFF;
}
