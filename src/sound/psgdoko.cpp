// Save state of the PSG: section "PSG".
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"
#include "sound/psg6.h"

namespace {

const char* const SECTION = "PSG";

// The part of a sample the next update owes, written so that it reads back to the same
// double (the shortest text that does, with a point in every locale): without it a loaded
// state splits its first frames into samples differently.
class SampleCarryPart final : public doko::Part {
public:
    explicit SampleCarryPart(double& carry) : carry_(carry) {}

    bool Save(cIni& ini, const char* section) const override {
        char text[64];
        const auto r = std::to_chars(text, text + sizeof text, carry_);
        return r.ec == std::errc() && doko::PutText(ini, section, kKey, std::string(text, r.ptr));
    }
    bool Stage(const doko::SectionView& view) override {
        staged_ = false;
        const std::string* text = view.Find(kKey);
        if (!text) return true;
        double v = 0;
        const auto r = std::from_chars(text->data(), text->data() + text->size(), v);
        if (r.ec != std::errc() || r.ptr != text->data() + text->size() || !(v >= 0.0 && v < 1.0)) return false;
        value_ = v;
        staged_ = true;
        return true;
    }
    void Commit() override {
        if (staged_) carry_ = value_;
        staged_ = false;
    }
    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        keys.push_back(doko::KeyInfo{kKey, doko::Form::Text});
    }

private:
    static constexpr const char* kKey = "SampleCarry";
    double& carry_;
    double value_ = 0;
    bool staged_ = false;
};

}  // namespace

// Periods and counters are in the units of the sample rate in use when the state was saved.
doko::Section PSG6::DokoSection() {
    using F = doko::Field<PSG6>;
    // A counter never exceeds its period by more than two samples.
    constexpr long long kCountMax = static_cast<long long>(MaxPeriod) + 2 * STEP;
    static constexpr F fields[] = {
        F::Dec<&PSG6::RegisterLatch>("RegisterLatch", 0, 15),
        F::Hex2At<&PSG6::Regs, 0>("Regs_00", 0, RegMask(0)),
        F::Hex2At<&PSG6::Regs, 1>("Regs_01", 0, RegMask(1)),
        F::Hex2At<&PSG6::Regs, 2>("Regs_02", 0, RegMask(2)),
        F::Hex2At<&PSG6::Regs, 3>("Regs_03", 0, RegMask(3)),
        F::Hex2At<&PSG6::Regs, 4>("Regs_04", 0, RegMask(4)),
        F::Hex2At<&PSG6::Regs, 5>("Regs_05", 0, RegMask(5)),
        F::Hex2At<&PSG6::Regs, 6>("Regs_06", 0, RegMask(6)),
        F::Hex2At<&PSG6::Regs, 7>("Regs_07", 0, RegMask(7)),
        F::Hex2At<&PSG6::Regs, 8>("Regs_08", 0, RegMask(8)),
        F::Hex2At<&PSG6::Regs, 9>("Regs_09", 0, RegMask(9)),
        F::Hex2At<&PSG6::Regs, 10>("Regs_10", 0, RegMask(10)),
        F::Hex2At<&PSG6::Regs, 11>("Regs_11", 0, RegMask(11)),
        F::Hex2At<&PSG6::Regs, 12>("Regs_12", 0, RegMask(12)),
        F::Hex2At<&PSG6::Regs, 13>("Regs_13", 0, RegMask(13)),
        F::Hex2At<&PSG6::Regs, 14>("Regs_14", 0, RegMask(14)),
        F::Hex2At<&PSG6::Regs, 15>("Regs_15", 0, RegMask(15)),
        F::Dec<&PSG6::LastEnable>("LastEnable", -1, 0xFF),
        F::Dec<&PSG6::PeriodA>("PeriodA", 1, MaxPeriod),
        F::Dec<&PSG6::PeriodB>("PeriodB", 1, MaxPeriod),
        F::Dec<&PSG6::PeriodC>("PeriodC", 1, MaxPeriod),
        F::Dec<&PSG6::PeriodN>("PeriodN", 1, MaxPeriod),
        F::Dec<&PSG6::PeriodE>("PeriodE", 1, MaxPeriod),
        F::Dec<&PSG6::CountA>("CountA", 1, kCountMax),
        F::Dec<&PSG6::CountB>("CountB", 1, kCountMax),
        F::Dec<&PSG6::CountC>("CountC", 1, kCountMax),
        F::Dec<&PSG6::CountN>("CountN", 1, kCountMax),
        F::Dec<&PSG6::CountE>("CountE", 1, kCountMax),
        F::Dec<&PSG6::VolA>("VolA", 0, MaxVolume),
        F::Dec<&PSG6::VolB>("VolB", 0, MaxVolume),
        F::Dec<&PSG6::VolC>("VolC", 0, MaxVolume),
        F::Dec<&PSG6::VolE>("VolE", 0, MaxVolume),
        F::Hex2<&PSG6::EnvelopeA>("EnvelopeA", 0, 1),
        F::Hex2<&PSG6::EnvelopeB>("EnvelopeB", 0, 1),
        F::Hex2<&PSG6::EnvelopeC>("EnvelopeC", 0, 1),
        F::Hex2<&PSG6::OutputA>("OutputA", 0, 1),
        F::Hex2<&PSG6::OutputB>("OutputB", 0, 1),
        F::Hex2<&PSG6::OutputC>("OutputC", 0, 1),
        F::Hex2<&PSG6::OutputN>("OutputN"),  // 00H or FFH
        F::Dec<&PSG6::CountEnv>("CountEnv", 0, 31),
        F::Hex2<&PSG6::Hold>("Hold", 0, 1),
        F::Hex2<&PSG6::Alternate>("Alternate", 0, 0x1F),
        F::Hex2<&PSG6::Attack>("Attack", 0, 0x1F),  // 00H or 1FH
        F::Hex2<&PSG6::Holding>("Holding", 0, 1),
        F::Dec<&PSG6::RNG>("RNG", 1, 0x1FFFF),
        // The output filter's last sample, which the next samples are filtered from.
        F::Dec<&PSG6::LPF_Mem>("FilterMem", INT_MIN, INT_MAX),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    s.Add(std::make_unique<SampleCarryPart>(SampleCarry));
    if (sche) s.Add(sche->EventRecords(this, {EID_STOPWATCH}));
    s.Check([](const doko::Section& v) {
        static const char* const kPairs[5][2] = {{"PeriodA", "CountA"},
                                                 {"PeriodB", "CountB"},
                                                 {"PeriodC", "CountC"},
                                                 {"PeriodN", "CountN"},
                                                 {"PeriodE", "CountE"}};
        for (const auto& [period, count] : kPairs)
            if (v.Value(count) > v.Value(period) + 2 * STEP) return false;
        const long long noise = v.Value("OutputN"), attack = v.Value("Attack");
        return (noise == 0x00 || noise == 0xFF) && (attack == 0x00 || attack == 0x1F);
    });
    return s;
}

bool PSG6::DokoSave(cIni* ini) {
    std::lock_guard<cCritical> lock(SoundLock());
    return DokoSection().Save(ini);
}

bool PSG6::DokoLoad(cIni* ini) {
    if (!sche) return false;
    std::lock_guard<cCritical> lock(SoundLock());
    return DokoSection().Load(ini) && PostLoad();
}

bool PSG6::PostLoad() {
    // The periods were saved in the units of the rate then in use; at this rate the same
    // registers give these periods, and each counter keeps its share of its period.
    RescalePeriods();
    // The joystick select is not saved; it follows from port B as the state left it.
    PortBwrite((Regs[7] & 0x80) ? Regs[15] : 0xFF);
    // A state without the stopwatch's record starts it afresh (the scheduler's own load has
    // emptied its table, and without the event no sound would be produced).
    cSche::EventRecord rec;
    rec.device = this;
    rec.id = EID_STOPWATCH;
    return sche->GetEventRecord(rec) || sche->Add(this, EID_STOPWATCH, 1000, cSche::EV_REPEAT | cSche::EV_MS);
}
