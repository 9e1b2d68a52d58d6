/*
 * Keeps a fixed table of timed device events and fires each through its device's EventCallback
 * once enough clocks have been fed in. Update gathers clocks in SaveClock and enters Process when
 * NextEvent says one may be due; Process charges them to the entries. Stored counts therefore date
 * from the last processing, and PendingCharge corrects them in between. For save states the
 * SCHEDULE section must be loaded first, since that empties the table; each device then restores
 * its records through EventPart, which checks them all before changing any entry.
 */
#include "core/schedule.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {

using doko::EventKey;

const char* const SECTION = "SCHEDULE";

// How far a restored event may be overdue: Update catches a repeating event up with one
// pass per period, so a record needing more passes than this is not a saved state.
constexpr int64_t MAX_CATCHUP_PERIODS = 16;
// A one-shot event has no period to measure lateness by, so it gets a fixed limit of 16,777,216
// clocks.
constexpr int64_t MAX_ONESHOT_OVERDUE = 1 << 24;

int ClampInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Clocks from a floating-point count, truncated toward zero, kept within 0..INT_MAX.
int ClocksFrom(double v) {
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// The whole token as a number (int or double), with an optional leading '+'.
template <class T>
bool ParseToken(const std::string& tok, T& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (b != e && *b == '+') b++;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

}  // namespace

cSche::cSche(int mclock) : MasterClock(mclock) {}

cSche::~cSche() = default;

cSche::Entry* cSche::Find(P6DEVICE* dev, int id) {
    if (!dev) return nullptr;
    for (int i = 0; i < used; i++)
        if (table[i].ev.device == dev && table[i].ev.id == id) return &table[i];
    return nullptr;
}

const cSche::Entry* cSche::Find(P6DEVICE* dev, int id) const {
    if (!dev) return nullptr;
    for (int i = 0; i < used; i++)
        if (table[i].ev.device == dev && table[i].ev.id == id) return &table[i];
    return nullptr;
}

bool cSche::Add(P6DEVICE* dev, int id, double value, int flags) {
    if (!dev || !std::isfinite(value) || value <= 0) return false;
    // Freeing the old entry first lets a replacement succeed even when the table is full.
    Delete(dev, id);

    Entry* e = nullptr;
    for (Entry& t : table) {
        if (!t.ev.device) {
            e = &t;
            break;
        }
    }
    if (!e) return false;
    if (e - table >= used) used = static_cast<int>(e - table) + 1;

    double freq;
    int clocks;
    // Each unit yields a frequency and a clock count: with a 4,000,000 Hz clock, EV_MS and 2 give
    // 500 Hz and 8000 clocks, and EV_STATE and 8000 give the same pair.
    switch (flags & EV_UNIT_MASK) {
    case EV_US:
        freq = 1000000.0 / value;
        clocks = ClocksFrom(MasterClock / freq);
        break;
    case EV_MS:
        freq = 1000.0 / value;
        clocks = ClocksFrom(MasterClock / freq);
        break;
    case EV_STATE:
        freq = MasterClock / value;
        clocks = ClocksFrom(value);
        break;
    default:
        freq = value;
        clocks = ClocksFrom(MasterClock / freq);
        break;
    }

    e->ev.device = dev;
    e->ev.id = id;
    e->ev.active = true;
    e->ev.frequency = freq;
    // Process will later subtract the whole SaveClock, so clocks that passed before this call are
    // added up front: 100 clocks with 30 pending are stored as 130. An entry already visited in
    // the running pass gets no such addition.
    e->ev.remaining = ClampInt(clocks + PendingCharge(e));
    // A repeating event gets at least one clock, because a period of 0 marks a one-shot event and
    // Process would drop it after firing.
    e->ev.period = (flags & EV_REPEAT) ? (clocks > 0 ? clocks : 1) : 0;
    // Lets Process notice that a callback has replaced the entry even if device and id are the
    // same.
    e->serial = ++serials;
    UpdateNextEvent(e->ev.remaining);
    return true;
}

bool cSche::Delete(P6DEVICE* dev, int id) {
    Entry* e = Find(dev, id);
    if (!e) return false;
    // NextEvent is left alone: if it belonged to this event, Process merely runs once too early
    // and finds the new minimum.
    e->ev.device = nullptr;
    e->ev.active = false;
    return true;
}

// One or more passes over the table. A callback may add, change or delete events, its own
// included, so every entry is looked at again after its callback: an entry that was replaced
// in the meantime is a new event and is left as the callback made it. After a one-shot event
// fires the pass goes on, so no entry loses clocks.
void cSche::Process() {
    NextValid = false;
    bool again;
    do {
        again = false;
        ProcIndex = -1;
        // `used` is read on every step: a callback may add an event beyond it.
        for (int i = 0; i < used; i++) {
            ProcIndex = i;
            Entry& e = table[i];
            if (!e.ev.device || !e.ev.active) continue;
            e.ev.remaining = ClampInt(static_cast<int64_t>(e.ev.remaining) - SaveClock);
            if (e.ev.remaining <= 0) {
                const uint64_t serial = e.serial;
                e.ev.device->EventCallback(e.ev.id, e.ev.remaining);
                if (!e.ev.device || !e.ev.active) continue;
                if (e.serial == serial) {
                    if (e.ev.period > 0) {
                        // The period is added to the lateness, so the average rate holds: with
                        // period 100, -30 becomes 70. From -250 it becomes -150, which asks for
                        // another pass, and the event fires three times in all before reaching 50.
                        e.ev.remaining = ClampInt(static_cast<int64_t>(e.ev.remaining) + e.ev.period);
                        if (e.ev.remaining <= 0) again = true;
                    } else {
                        e.ev.device = nullptr;
                        e.ev.active = false;
                        continue;
                    }
                }
            }
            UpdateNextEvent(e.ev.remaining);
        }
        // The first pass has charged these clocks, so further passes subtract nothing and just
        // fire events still overdue.
        SaveClock = 0;
    } while (again);
    ProcIndex = -1;
}

// The new count is the unfinished share of the period: x = 0.25 with period 1000 leaves 750
// clocks, plus any pending charge. A one-shot event has period 0 and so becomes due at once.
void cSche::SetProgress(P6DEVICE* dev, int id, double x) {
    Entry* e = Find(dev, id);
    if (!e) return;
    double f;
    if (x < 0)
        f = 1.0;
    else if (x < 1)
        f = 1.0 - x;
    else
        f = 0.0;
    const int64_t part = static_cast<int64_t>(e->ev.period * f);
    e->ev.remaining = ClampInt(part + PendingCharge(e));
    if (e->ev.active) UpdateNextEvent(e->ev.remaining);
}

double cSche::GetProgress(P6DEVICE* dev, int id) const {
    const Entry* e = Find(dev, id);
    if (!e || e->ev.period <= 0) return 0.0;
    // Without the pending part the count is from now: period 400, remaining 130 and 30 pending
    // leave 100, so the progress is 0.75.
    int64_t d = static_cast<int64_t>(e->ev.remaining) - PendingCharge(e);
    if (d < 0) d = 0;
    const double p = static_cast<double>(e->ev.period - d) / e->ev.period;
    if (p < 0) return 0.0;
    if (p > 1) return 1.0;
    return p;
}

bool cSche::GetEventRecord(EventRecord& rec) const {
    const Entry* e = Find(rec.device, rec.id);
    if (!e) return false;
    rec.active = e->ev.active;
    rec.period = e->ev.period;
    // Taken as stored, pending clocks included; SaveClock is saved in the scheduler's own section,
    // so the two still match after a load.
    rec.remaining = e->ev.remaining;
    rec.frequency = e->ev.frequency;
    return true;
}

bool cSche::SetEventRecord(const EventRecord& rec) {
    // Add serves to claim an entry and give it a new serial; the fields it computes from 1.0 are
    // overwritten below.
    if (!Add(rec.device, rec.id, 1.0, 0)) return false;
    Entry* e = Find(rec.device, rec.id);
    e->ev.active = rec.active;
    e->ev.period = rec.period;
    e->ev.remaining = rec.remaining;
    e->ev.frequency = rec.frequency;
    // An overdue event must fire at the next Update.
    if (e->ev.active) UpdateNextEvent(e->ev.remaining);
    return true;
}

// ---- save states ------------------------------------------------------------------------

// The records of one device's events. Staging parses every record present and makes sure the
// table has room for all of them, so that the commit cannot fail half way.
class cSche::EventPart final : public doko::Part {
public:
    EventPart(cSche& sche, P6DEVICE* dev, std::initializer_list<int> ids) : sche_(sche), dev_(dev), ids_(ids) {}

    bool Save(cIni& ini, const char* section) const override { return sche_.SaveRecords(ini, section, dev_, ids_); }

    bool Stage(const doko::SectionView& view) override {
        staged_.clear();
        if (!dev_) return false;
        for (int id : ids_) {
            const std::string* text = view.Find(EventKey(id).c_str());
            if (!text) continue;
            EventRecord rec;
            rec.device = dev_;
            rec.id = id;
            // The overdue check counts from the restored SaveClock, one more reason to load the
            // scheduler's section before the devices' records.
            if (!ParseEventRecord(*text, rec, sche_.SaveClock)) return false;
            staged_.push_back(rec);
        }
        // An entry the device holds for one of the ids is reused by its record.
        size_t room = 0;
        for (const Entry& e : sche_.table) {
            if (!e.ev.device) {
                room++;
                continue;
            }
            for (const EventRecord& rec : staged_)
                if (e.ev.device == dev_ && e.ev.id == rec.id) room++;
        }
        return staged_.size() <= room;
    }

    void Commit() override {
        for (const EventRecord& rec : staged_) sche_.SetEventRecord(rec);
        staged_.clear();
    }

    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        for (int id : ids_) keys.push_back(doko::KeyInfo{EventKey(id), doko::Form::Event});
    }

private:
    cSche& sche_;
    P6DEVICE* dev_;
    std::vector<int> ids_;
    std::vector<EventRecord> staged_;
};

// -1 stands for no event seen. A real count of -1 also loads that way, which only makes the next
// Update run Process and find the minimum afresh.
void cSche::RestoreNextEvent(cSche& s, long long v) {
    s.NextEvent = static_cast<int>(v);
    s.NextValid = v != -1;
}

doko::Section cSche::DokoSection() {
    using F = doko::Field<cSche>;
    static constexpr F fields[] = {
        F::Dec<&cSche::MasterClock>("MasterClock", 1, INT_MAX),
        F::Flag<&cSche::VSYNC>("VSYNC"),
        {"NextEvent",
         doko::Form::Dec,
         -MAX_ONESHOT_OVERDUE,
         INT_MAX,
         {&cSche::SavedNextEvent, &cSche::RestoreNextEvent}},
        F::Dec<&cSche::SaveClock>("SaveClock", 0, INT_MAX),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    return s;
}

bool cSche::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool cSche::DokoLoad(cIni* ini) {
    if (!DokoSection().Load(ini)) return false;
    PostLoad();
    return true;
}

// SaveClock keeps its loaded value, because the remaining counts restored afterwards are relative
// to it.
void cSche::PostLoad() {
    for (Entry& e : table) {
        e.ev.device = nullptr;
        e.ev.active = false;
    }
    used = 0;
}

std::string cSche::FormatEventRecord(const EventRecord& rec) {
    // Large enough for the longest double in %lf form, 309 digits before the point and 6 after,
    // besides the three integers.
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%d %d %d %lf", rec.active ? 1 : 0, rec.period, rec.remaining, rec.frequency);
    return buf;
}

bool cSche::ParseEventRecord(const std::string& text, EventRecord& rec, int64_t pending) {
    std::vector<std::string> tok;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
        if (i >= text.size()) break;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') i++;
        tok.push_back(text.substr(start, i - start));
        if (tok.size() > 4) return false;
    }
    if (tok.size() != 4) return false;

    int active, period, remaining;
    double freq;
    if (!ParseToken(tok[0], active) || !ParseToken(tok[1], period) || !ParseToken(tok[2], remaining) ||
        !ParseToken(tok[3], freq))
        return false;
    if (period < 0 || !std::isfinite(freq) || freq <= 0) return false;
    // Lateness is judged from now and in 64 bits, as the product with the period can exceed int.
    // With period 1000, remaining -15000 and 1000 pending give -16000, which is just accepted;
    // -16001 is refused.
    const int64_t due = static_cast<int64_t>(remaining) - pending;
    if (period > 0 ? due < -static_cast<int64_t>(period) * MAX_CATCHUP_PERIODS : due < -MAX_ONESHOT_OVERDUE)
        return false;

    rec.active = active != 0;
    rec.period = period;
    rec.remaining = remaining;
    rec.frequency = freq;
    return true;
}

bool cSche::SaveRecords(cIni& ini, const char* section, P6DEVICE* dev, const std::vector<int>& ids) const {
    for (int id : ids) {
        EventRecord rec;
        rec.device = dev;
        rec.id = id;
        if (!GetEventRecord(rec)) continue;
        if (!doko::PutText(ini, section, EventKey(id).c_str(), FormatEventRecord(rec))) return false;
    }
    return true;
}

// The part keeps a reference to this scheduler and the device pointer, so it must not outlive
// either.
std::unique_ptr<doko::Part> cSche::EventRecords(P6DEVICE* dev, std::initializer_list<int> ids) {
    return std::make_unique<EventPart>(*this, dev, ids);
}

bool cSche::SaveEventRecords(cIni* ini, const char* section, P6DEVICE* dev, std::initializer_list<int> ids) const {
    return ini && SaveRecords(*ini, section, dev, ids);
}

bool cSche::LoadEventRecords(cIni* ini, const char* section, P6DEVICE* dev, std::initializer_list<int> ids) {
    doko::Section s(section);
    s.Add(EventRecords(dev, ids));
    return s.Load(ini);
}
