// Event scheduler: devices' timed events counted in master-clock cycles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class cSche : public IDoko {
public:
    static constexpr int MaxEvents = 32;

    // Add() flags: bit 0 repeats; flags & 0x0E is the unit of the value.
    enum : int {
        EV_REPEAT = 0x01,
        EV_HZ = 0x00,     // frequency in Hz
        EV_US = 0x02,     // period in microseconds
        EV_MS = 0x04,     // period in milliseconds
        EV_STATE = 0x08,  // period in clocks
        EV_UNIT_MASK = 0x0E,
    };

    // What devices pass in and out for saving; the same fields as a table entry.
    struct EventRecord {
        P6DEVICE* device = nullptr;  // null marks a free entry
        int id = 0;
        bool active = false;
        int period = 0;     // clocks between repetitions, 0 for a one-shot event
        int remaining = 0;  // clocks until due, counted from the last processing of the table
        double frequency = 0.0;
    };

    explicit cSche(int mclock);

    // Section "SCHEDULE". Load clears the table; devices restore their events afterwards.
    bool DokoLoad(cIni* ini) override;
    bool DokoSave(cIni* ini) override;
    doko::Section DokoSection();
    ~cSche() override;

    // False when all entries are used, dev is null or value is not a positive finite number.
    // An existing event of the same device and identifier is replaced.
    bool Add(P6DEVICE* dev, int id, double value, int flags);
    bool Delete(P6DEVICE* dev, int id);
    // Advances time by clocks and calls the callbacks of the events that fell due.
    // Runs after every instruction: until the next event can be due it only adds and compares.
    void Update(int clocks) {
        SaveClock += clocks;
        if (NextValid && SaveClock < NextEvent && clocks != 0) return;
        Process();
    }

    // Phase of a repeating event: x = 0 restarts the period, 0.5 puts it half way.
    void SetProgress(P6DEVICE* dev, int id, double x);
    // How far the current period has run, 0 to 1; 0 for a missing or one-shot event.
    double GetProgress(P6DEVICE* dev, int id) const;

    // rec.device and rec.id name the event; false when it does not exist.
    bool GetEventRecord(EventRecord& rec) const;
    // Creates (or replaces) the event with rec's fields; false when no entry is free.
    bool SetEventRecord(const EventRecord& rec);

    void SetVSYNC() { VSYNC = true; }
    void ResetVSYNC() { VSYNC = false; }
    bool IsVSYNC() const { return VSYNC; }

    int GetMasterClock() const { return MasterClock; }
    int GetNextEvent() const { return NextValid ? NextEvent : -1; }
    int GetSaveClock() const { return static_cast<int>(SaveClock); }

    // Per-device event records, written into and read from the device's own section.
    // Save writes "Event%08X" = "%d %d %d %lf" for each of ids that exists in the table.
    // Load restores each id whose key is present; a malformed or implausible record, or too
    // few free entries, fails the load before any record is restored. Missing keys leave the
    // event as it is.
    // As a part of the device's section (dokosection.h), for the device's field list:
    std::unique_ptr<doko::Part> EventRecords(P6DEVICE* dev, std::initializer_list<int> ids);
    // The same on their own.
    bool SaveEventRecords(cIni* ini, const char* section, P6DEVICE* dev, std::initializer_list<int> ids) const;
    bool LoadEventRecords(cIni* ini, const char* section, P6DEVICE* dev, std::initializer_list<int> ids);

    // "%d %d %d %lf" of active, period, remaining, frequency.
    static std::string FormatEventRecord(const EventRecord& rec);
    // Parses the four values into rec (device and id untouched); false when malformed or out
    // of range: period < 0, a frequency that is not a positive finite number, or an overdue
    // count (remaining - pending) that would need more than a few passes to catch up.
    static bool ParseEventRecord(const std::string& text, EventRecord& rec, int64_t pending = 0);

private:
    class EventPart;

    struct Entry {
        EventRecord ev;
        uint64_t serial = 0;  // changes whenever the entry is (re)created
    };

    void Process();
    // What "NextEvent" holds: -1 when no event has been seen.
    static long long SavedNextEvent(const cSche& s) { return s.GetNextEvent(); }
    static void RestoreNextEvent(cSche& s, long long v);
    // After a load of the section: the table is empty until the devices restore their events.
    void PostLoad();
    bool SaveRecords(cIni& ini, const char* section, P6DEVICE* dev, const std::vector<int>& ids) const;
    // Clocks fed since the last processing that the entry has not been charged with yet:
    // remaining - PendingCharge() is the count from now.
    int64_t PendingCharge(const Entry* e) const { return (e - table) > ProcIndex ? SaveClock : 0; }
    Entry* Find(P6DEVICE* dev, int id);
    const Entry* Find(P6DEVICE* dev, int id) const;
    void UpdateNextEvent(int remaining) {
        if (!NextValid || remaining < NextEvent) {
            NextEvent = remaining;
            NextValid = true;
        }
    }

    Entry table[MaxEvents];
    // One past the highest entry that has held an event since the last load: Process and
    // Find look no further, so a machine's handful of events costs a handful of steps and
    // not MaxEvents of them. Entries beyond it are free, so the visiting order is unchanged.
    int used = 0;
    bool VSYNC = false;
    int MasterClock;
    int NextEvent = -1;      // smallest remaining count at the last processing
    bool NextValid = false;  // false: no event seen (saved as -1)
    int64_t SaveClock = 0;
    uint64_t serials = 0;
    int ProcIndex = -1;  // entry being processed; entries up to it are charged already
};
