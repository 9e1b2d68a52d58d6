// A device's save-state section, described once and walked both ways.
//
// A section is a run of parts in file order: field lists bound to the object that holds the
// fields (dokofield.h), and steps of their own (the scheduler's event records, RAM lines).
// Save writes every part in order and fails at the first entry that cannot be written. Load
// is all or nothing: every part reads and checks its keys first (a missing key keeps the
// current value; a malformed or out-of-range one fails the load), then the section's rules
// over several keys are checked, and only then is every part committed.
//
//     bool SUB6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }
//     bool SUB6::DokoLoad(cIni* ini) { return DokoSection().Load(ini) && PostLoad(); }
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "persistence/dokofield.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace doko {

// The entries of one section of a file, looked up by key the way cIni finds them (the first
// section of that name, the first entry of a key, letter case ignored).
class SectionView {
public:
    SectionView(const cIni& ini, const char* section);
    // The entry's value, or null when the key is missing.
    const std::string* Find(const char* key) const;

private:
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::string, NoCase> entries_;
};

// A key a load reads, with what it accepts: for the tests that feed every key a bad value.
struct KeyInfo {
    std::string key;
    Form form;
    long long lo = 0, hi = 0;  // numbers and flags
    std::size_t size = 0;      // byte blocks
};

// One run of a section's entries.
class Part {
public:
    virtual ~Part() = default;
    virtual bool Save(cIni& ini, const char* section) const = 0;
    // Reads and checks the part's keys, keeping what it read aside; false when one is bad.
    virtual bool Stage(const SectionView& view) = 0;
    // Applies what Stage kept aside.
    virtual void Commit() = 0;
    // The value the load would leave for a numeric key of this part; false when the part
    // has no such key.
    virtual bool Candidate(const char*, long long&) const { return false; }
    virtual void Describe(std::vector<KeyInfo>& keys) const = 0;
};

// The text of a number or flag in its form.
std::string FormatNumber(Form form, long long value);
bool PutText(cIni& ini, const char* section, const char* key, const std::string& value);

// A field list bound to the object whose members it maps.
template <class T>
class FieldPart final : public Part {
public:
    FieldPart(T& object, std::span<const Field<T>> fields) : object_(object), fields_(fields) {}

    bool Save(cIni& ini, const char* section) const override {
        for (const Field<T>& f : fields_) {
            std::string text;
            if (f.form == Form::Bytes) {
                const std::span<const BYTE> block = f.slot.view(object_);
                text = ToHex(block.data(), block.size());
            } else {
                text = FormatNumber(f.form, f.slot.get(object_));
            }
            if (!PutText(ini, section, f.key, text)) return false;
        }
        return true;
    }

    bool Stage(const SectionView& view) override {
        staged_.clear();
        for (std::size_t i = 0; i < fields_.size(); i++) {
            const Field<T>& f = fields_[i];
            const std::string* text = view.Find(f.key);
            if (!text) continue;
            Staged s{i, 0, {}};
            if (f.form == Form::Bytes) {
                s.bytes.resize(f.slot.view(object_).size());
                if (!FromHex(*text, s.bytes.data(), s.bytes.size())) return false;
            } else if (f.form == Form::Flag) {
                bool on = false;
                if (!cIni::ParseBool(*text, on)) return false;
                s.number = on;
            } else if (!ParseRanged(*text, s.number, f.lo, f.hi)) {
                return false;
            }
            staged_.push_back(std::move(s));
        }
        return true;
    }

    void Commit() override {
        for (const Staged& s : staged_) {
            const Field<T>& f = fields_[s.index];
            if (f.form == Form::Bytes) {
                const std::span<BYTE> block = f.slot.edit(object_);
                for (std::size_t i = 0; i < block.size(); i++) block[i] = s.bytes[i];
            } else {
                f.slot.set(object_, s.number);
            }
        }
        staged_.clear();
    }

    bool Candidate(const char* key, long long& value) const override {
        for (std::size_t i = 0; i < fields_.size(); i++) {
            const Field<T>& f = fields_[i];
            if (f.form == Form::Bytes || std::string_view(f.key) != key) continue;
            value = f.slot.get(object_);
            for (const Staged& s : staged_)
                if (s.index == i) value = s.number;
            return true;
        }
        return false;
    }

    void Describe(std::vector<KeyInfo>& keys) const override {
        for (const Field<T>& f : fields_) {
            const std::size_t size = f.form == Form::Bytes ? f.slot.view(object_).size() : 0;
            keys.push_back(KeyInfo{f.key, f.form, f.lo, f.hi, size});
        }
    }

private:
    struct Staged {
        std::size_t index;
        long long number;
        std::vector<BYTE> bytes;
    };

    T& object_;
    std::span<const Field<T>> fields_;
    std::vector<Staged> staged_;
};

class Section {
public:
    explicit Section(const char* name) : name_(name) {}
    Section(Section&&) = default;
    Section& operator=(Section&&) = default;

    const char* Name() const { return name_; }

    // Appends a field list; object is T or derived from it.
    template <class Object, class T>
    requires std::derived_from<Object, T> Section& Fields(Object& object, std::span<const Field<T>> fields) {
        parts_.push_back(std::make_unique<FieldPart<T>>(object, fields));
        return *this;
    }
    template <class Object, class T, std::size_t N>
    requires std::derived_from<Object, T> Section& Fields(Object& object, const Field<T> (&fields)[N]) {
        return Fields(object, std::span<const Field<T>>(fields));
    }
    Section& Add(std::unique_ptr<Part> part);
    // A rule over several keys, checked on the values a load would leave (Value) after
    // every part has staged its keys and before any is committed.
    Section& Check(std::function<bool(const Section&)> rule);

    bool Save(cIni* ini) const;
    bool Load(const cIni* ini);

    // For the rules: the value of a numeric key after the load, i.e. the staged one, or the
    // current one when the file does not have the key. 0 for a key no part has.
    long long Value(const char* key) const;
    // Every key a load reads, in file order.
    std::vector<KeyInfo> Keys() const;

private:
    const char* name_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::vector<std::function<bool(const Section&)>> rules_;
};

}  // namespace doko
