// Save state of the PSG: section "PSG".
#include <cstdio>
#include <mutex>
#include <string>

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"
#include "sound/psg6.h"

namespace {

const char* const SECTION = "PSG";

std::string RegKey(int r) {
    char key[16];
    std::snprintf(key, sizeof(key), "Regs_%02d", r);
    return key;
}

}  // namespace

bool PSG6::DokoSave(cIni* ini) {
    if (!ini) return false;
    std::lock_guard<cCritical> lock(SoundLock());
    auto dec = [&](const char* key, long long v) { return PutEntry(ini, SECTION, nullptr, key, "%lld", v); };
    auto hex = [&](const char* key, unsigned v) { return PutEntry(ini, SECTION, nullptr, key, "0x%02X", v); };

    bool ok = dec("RegisterLatch", RegisterLatch);
    for (int r = 0; r < 16; r++) ok = hex(RegKey(r).c_str(), Regs[r]) && ok;
    ok = dec("LastEnable", LastEnable) && ok;
    ok = dec("PeriodA", PeriodA) && dec("PeriodB", PeriodB) && dec("PeriodC", PeriodC) && dec("PeriodN", PeriodN) &&
         dec("PeriodE", PeriodE) && ok;
    ok = dec("CountA", CountA) && dec("CountB", CountB) && dec("CountC", CountC) && dec("CountN", CountN) &&
         dec("CountE", CountE) && ok;
    ok = dec("VolA", VolA) && dec("VolB", VolB) && dec("VolC", VolC) && dec("VolE", VolE) && ok;
    ok = hex("EnvelopeA", EnvelopeA) && hex("EnvelopeB", EnvelopeB) && hex("EnvelopeC", EnvelopeC) && ok;
    ok = hex("OutputA", OutputA) && hex("OutputB", OutputB) && hex("OutputC", OutputC) && hex("OutputN", OutputN) && ok;
    ok = dec("CountEnv", CountEnv) && ok;
    ok = hex("Hold", Hold) && hex("Alternate", Alternate) && hex("Attack", Attack) && hex("Holding", Holding) && ok;
    ok = dec("RNG", RNG) && ok;
    if (ok && sche) ok = sche->SaveEventRecords(ini, SECTION, this, {EID_STOPWATCH});
    return ok;
}

bool PSG6::DokoLoad(cIni* ini) {
    if (!ini) return false;
    using doko::GetRanged;
    std::lock_guard<cCritical> lock(SoundLock());

    long long latch = RegisterLatch, regs[16], last = LastEnable;
    for (int r = 0; r < 16; r++) regs[r] = Regs[r];
    long long per[5] = {PeriodA, PeriodB, PeriodC, PeriodN, PeriodE};
    long long cnt[5] = {CountA, CountB, CountC, CountN, CountE};
    long long vol[4] = {VolA, VolB, VolC, VolE};
    long long env[3] = {EnvelopeA, EnvelopeB, EnvelopeC};
    long long out[4] = {OutputA, OutputB, OutputC, OutputN};
    long long countenv = CountEnv, hold = Hold, alternate = Alternate, attack = Attack, holding = Holding;
    long long rng = RNG;

    static const char* const kPer[5] = {"PeriodA", "PeriodB", "PeriodC", "PeriodN", "PeriodE"};
    static const char* const kCnt[5] = {"CountA", "CountB", "CountC", "CountN", "CountE"};
    static const char* const kVol[4] = {"VolA", "VolB", "VolC", "VolE"};
    static const char* const kEnv[3] = {"EnvelopeA", "EnvelopeB", "EnvelopeC"};
    static const char* const kOut[3] = {"OutputA", "OutputB", "OutputC"};

    if (!GetRanged(ini, SECTION, "RegisterLatch", latch, 0, 15)) return false;
    for (int r = 0; r < 16; r++)
        if (!GetRanged(ini, SECTION, RegKey(r).c_str(), regs[r], 0, RegMask(r))) return false;
    if (!GetRanged(ini, SECTION, "LastEnable", last, -1, 0xFF)) return false;
    for (int i = 0; i < 5; i++)
        if (!GetRanged(ini, SECTION, kPer[i], per[i], 1, MaxPeriod)) return false;
    // A counter never exceeds its period by more than two samples.
    for (int i = 0; i < 5; i++)
        if (!GetRanged(ini, SECTION, kCnt[i], cnt[i], 1, per[i] + 2 * STEP)) return false;
    for (int i = 0; i < 4; i++)
        if (!GetRanged(ini, SECTION, kVol[i], vol[i], 0, VolTable[31])) return false;
    for (int i = 0; i < 3; i++)
        if (!GetRanged(ini, SECTION, kEnv[i], env[i], 0, 1)) return false;
    for (int i = 0; i < 3; i++)
        if (!GetRanged(ini, SECTION, kOut[i], out[i], 0, 1)) return false;
    if (!GetRanged(ini, SECTION, "OutputN", out[3], 0, 0xFF) || (out[3] != 0x00 && out[3] != 0xFF)) return false;
    if (!GetRanged(ini, SECTION, "CountEnv", countenv, 0, 31)) return false;
    if (!GetRanged(ini, SECTION, "Hold", hold, 0, 1)) return false;
    if (!GetRanged(ini, SECTION, "Alternate", alternate, 0, 0x1F)) return false;
    if (!GetRanged(ini, SECTION, "Attack", attack, 0, 0x1F) || (attack != 0 && attack != 0x1F)) return false;
    if (!GetRanged(ini, SECTION, "Holding", holding, 0, 1)) return false;
    if (!GetRanged(ini, SECTION, "RNG", rng, 1, 0x1FFFF)) return false;

    // The stopwatch: restored when saved, otherwise started afresh (the scheduler's own load
    // has emptied its table, and without the event no sound would be produced).
    if (!sche) return false;
    if (doko::HasEventRecord(ini, SECTION, EID_STOPWATCH)) {
        if (!sche->LoadEventRecords(ini, SECTION, this, {EID_STOPWATCH})) return false;
    } else {
        cSche::EventRecord rec;
        rec.device = this;
        rec.id = EID_STOPWATCH;
        if (!sche->GetEventRecord(rec) && !sche->Add(this, EID_STOPWATCH, 1000, cSche::EV_REPEAT | cSche::EV_MS))
            return false;
    }

    RegisterLatch = static_cast<BYTE>(latch);
    for (int r = 0; r < 16; r++) Regs[r] = static_cast<BYTE>(regs[r]);
    LastEnable = static_cast<int>(last);
    PeriodA = static_cast<int>(per[0]);
    PeriodB = static_cast<int>(per[1]);
    PeriodC = static_cast<int>(per[2]);
    PeriodN = static_cast<int>(per[3]);
    PeriodE = static_cast<int>(per[4]);
    CountA = static_cast<int>(cnt[0]);
    CountB = static_cast<int>(cnt[1]);
    CountC = static_cast<int>(cnt[2]);
    CountN = static_cast<int>(cnt[3]);
    CountE = static_cast<int>(cnt[4]);
    VolA = static_cast<int>(vol[0]);
    VolB = static_cast<int>(vol[1]);
    VolC = static_cast<int>(vol[2]);
    VolE = static_cast<int>(vol[3]);
    EnvelopeA = static_cast<BYTE>(env[0]);
    EnvelopeB = static_cast<BYTE>(env[1]);
    EnvelopeC = static_cast<BYTE>(env[2]);
    OutputA = static_cast<BYTE>(out[0]);
    OutputB = static_cast<BYTE>(out[1]);
    OutputC = static_cast<BYTE>(out[2]);
    OutputN = static_cast<BYTE>(out[3]);
    CountEnv = static_cast<int>(countenv);
    Hold = static_cast<BYTE>(hold);
    Alternate = static_cast<BYTE>(alternate);
    Attack = static_cast<BYTE>(attack);
    Holding = static_cast<BYTE>(holding);
    RNG = static_cast<uint32_t>(rng);
    // The periods were saved in the units of the rate then in use; at this rate the same
    // registers give these periods, and each counter keeps its share of its period.
    RescalePeriods();
    // The joystick select is not saved; it follows from port B as the state left it.
    PortBwrite((Regs[7] & 0x80) ? Regs[15] : 0xFF);
    return true;
}
