#include "cpu/sub6.h"

#include "cpu/intr.h"
#include "core/iobus.h"
#include "core/schedule.h"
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
    {SUB6::IR_JOY, 8}, {SUB6::IR_STOP, 1}, {SUB6::IR_02, 2},   {SUB6::IR_CMT, 5},
    {SUB6::IR_08, 6},  {SUB6::IR_KEY2, 3}, {SUB6::IR_KEY1, 4}, {SUB6::IR_SIO, 7},
};
// Vector of delivery states 1..8.
constexpr BYTE kVector[9] = {0, 0x0E, 0x10, 0x14, 0x02, 0x08, 0x12, 0x00, 0x16};

constexpr int STATE_MASK = 0xFF;
constexpr int STATE_VECTOR_ONLY = 9;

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
    if (Status8049 != 0 || IntrFlag == 0) return;
    for (const Delivery& d : kPriority) {
        if (IntrFlag & d.bit) {
            Status8049 = d.state;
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
    int state = Status8049 & STATE_MASK;
    const int high = Status8049 & ~STATE_MASK;
    switch (state) {
    case 1: IntrFlag &= ~IR_STOP; break;
    case 2: IntrFlag &= ~IR_02; break;
    case 6: IntrFlag &= ~IR_08; break;
    default: break;
    }
    if (state >= 1 && state <= 8) {
        const BYTE vector = kVector[state];
        if (state == 1 || state == 2 || state == 6) {
            state = STATE_VECTOR_ONLY;
            Status8049 = high | state;
        }
        SubOut(PORT_A, vector);
        RaiseIntr(true);
    }
    sche->Add(this, EID_DATA, 15, cSche::EV_REPEAT | cSche::EV_STATE);
}

void SUB6::SendData() {
    if (SubIn(PORT_IBF) != 0) return;
    sche->Delete(this, EID_DATA);
    RaiseIntr(false);
    switch (Status8049 & STATE_MASK) {
    case 3:
        SubOut(PORT_A, KeyCode);
        IntrFlag &= ~IR_KEY2;
        break;
    case 4:
        SubOut(PORT_A, KeyCode);
        IntrFlag &= ~IR_KEY1;
        break;
    case 5:
        SubOut(PORT_A, CmtData);
        IntrFlag &= ~IR_CMT;
        break;
    case 7:
        SubOut(PORT_A, SioData);
        IntrFlag &= ~IR_SIO;
        break;
    case 8:
        SubOut(PORT_A, JoyCode);
        IntrFlag &= ~IR_JOY;
        break;
    case 1: IntrFlag &= ~IR_STOP; break;
    case 2: IntrFlag &= ~IR_02; break;
    case 6: IntrFlag &= ~IR_08; break;
    default: break;
    }
    Status8049 &= ~STATE_MASK;
}

void SUB6::OnDataFromMain() {
    const BYTE data = SubIn(PORT_A);
    const int high = Status8049 & ~STATE_MASK;
    if (high == 0) {
        ExecCommand(data);
    } else if (high == ST_SAVEDATA) {
        if (tape_.write_save) tape_.write_save(data);
        Status8049 &= STATE_MASK;
    }
}

void SUB6::ExecCommand(BYTE cmd) { ExecCommonCommand(cmd); }

void SUB6::JoystickRequest() {
    if (IntrFlag & IR_JOY) return;
    IntrFlag |= IR_JOY;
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
    if (IntrFlag & (IR_STOP | IR_02 | IR_KEY2 | IR_KEY1)) return false;
    if (kind & 1) {
        if (CmtStatus != 0) {
            IntrFlag |= IR_STOP;
            KeyCode = 0x03;
        } else {
            IntrFlag |= IR_KEY2;
            KeyCode = 0xFA;
        }
    } else if (kind & 6) {
        IntrFlag |= IR_KEY2;
        KeyCode = code;
    } else {
        IntrFlag |= IR_KEY1;
        KeyCode = code;
    }
    return true;
}

bool SUB6::RequestCmtIntr(BYTE data) {
    if (CmtStatus != 1 || (IntrFlag & IR_CMT)) return false;
    IntrFlag |= IR_CMT;
    CmtData = data;
    return true;
}

bool SUB6::IsReadyForCmtByte() {
    if (Status8049 != 0 || CmtStatus != 1 || (IntrFlag & IR_CMT)) return false;
    if (SubIn(PORT_IBF) != 0) return false;
    if (tape_.is_boost_up && tape_.is_boost_up()) {
        const BYTE flags = read_mem_ ? read_mem_(0xFA19) : 0;
        if (flags & 0x02) return false;
    }
    return true;
}

bool SUB6::DokoSave(cIni* ini) {
    if (!ini) return false;
    bool ok = PutEntry(ini, SECTION, nullptr, "CmtStatus", "%d", CmtStatus) &&
              PutEntry(ini, SECTION, nullptr, "Status8049", "%d", Status8049) &&
              PutEntry(ini, SECTION, nullptr, "IntrFlag", "0x%08X", static_cast<unsigned>(IntrFlag)) &&
              PutEntry(ini, SECTION, nullptr, "KeyCode", "0x%02X", KeyCode) &&
              PutEntry(ini, SECTION, nullptr, "JoyCode", "0x%02X", JoyCode) &&
              PutEntry(ini, SECTION, nullptr, "CmtData", "0x%02X", CmtData) &&
              PutEntry(ini, SECTION, nullptr, "SioData", "0x%02X", SioData);
    if (ok && sche) ok = sche->SaveEventRecords(ini, SECTION, this, {EID_POLL, EID_VECTOR, EID_DATA});
    return ok;
}

// Malformed values fail the load. Values a running sub-CPU cannot reach are normalised so that
// delivery goes on: an unknown delivery state, or one whose delivery event is missing, becomes
// idle; only the request bits that exist are kept; the poll is restarted when absent.
bool SUB6::DokoLoad(cIni* ini) {
    if (!ini) return false;
    using doko::GetRangedAs;
    int cmt = CmtStatus, status = Status8049;
    long long flags = IntrFlag;
    BYTE key = KeyCode, joy = JoyCode, cmtdata = CmtData, sio = SioData;
    if (!GetRangedAs(ini, SECTION, "CmtStatus", cmt, 0, 2) ||
        !GetRangedAs(ini, SECTION, "Status8049", status, 0, 0x7FFFFFFF) ||
        !GetRangedAs(ini, SECTION, "IntrFlag", flags, 0, 0xFFFFFFFFLL) ||
        !GetRangedAs(ini, SECTION, "KeyCode", key, 0, 0xFF) || !GetRangedAs(ini, SECTION, "JoyCode", joy, 0, 0xFF) ||
        !GetRangedAs(ini, SECTION, "CmtData", cmtdata, 0, 0xFF) || !GetRangedAs(ini, SECTION, "SioData", sio, 0, 0xFF))
        return false;
    if (!sche) return false;
    if (!sche->LoadEventRecords(ini, SECTION, this, {EID_POLL, EID_VECTOR, EID_DATA})) return false;

    auto has_event = [this](int id) {
        cSche::EventRecord rec;
        rec.device = this;
        rec.id = id;
        return sche->GetEventRecord(rec) && rec.active;
    };
    int state = status & STATE_MASK;
    int high = status & ~STATE_MASK;
    if (high != ST_SAVEDATA) high = 0;
    if (state > STATE_VECTOR_ONLY || (state != 0 && !has_event(EID_VECTOR) && !has_event(EID_DATA))) state = 0;
    if (!has_event(EID_POLL)) StartPoll();

    CmtStatus = cmt;
    Status8049 = high | state;
    IntrFlag = static_cast<int>(flags & 0xFF);
    KeyCode = key;
    JoyCode = joy;
    CmtData = cmtdata;
    SioData = sio;
    return true;
}
