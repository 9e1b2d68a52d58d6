/*
 * Writes a device's parts to an ini section and loads them back in stages. Load copies the
 * section's entries into one SectionView, lets each part stage its keys from it, runs the rules,
 * then commits. Rules reach the staged numbers through Value, which asks the parts' Candidate.
 * Commit comes after all checks, so a FieldPart's object keeps its old values when a load fails.
 */
#include "persistence/dokosection.h"

#include <cstdio>
#include <new>

#include "base/pathutil.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace doko {

bool SectionView::NoCase::operator()(const std::string& a, const std::string& b) const {
    return StrCmpNoCase(a.c_str(), b.c_str()) < 0;
}

SectionView::SectionView(const cIni& ini, const char* section) {
    const std::vector<cIni::Line>& lines = ini.Lines();
    size_t i = 0;
    while (i < lines.size() &&
           !(lines[i].kind == cIni::Kind::Section && StrCmpNoCase(lines[i].name.c_str(), section) == 0))
        i++;
    // The first i++ steps past the header. With no such section i is already at the end, so the
    // view stays empty and every key counts as missing. emplace keeps the first of duplicate keys:
    // after A=1, a later a=2 is ignored.
    for (i++; i < lines.size() && lines[i].kind != cIni::Kind::Section; i++)
        if (lines[i].kind == cIni::Kind::Entry) entries_.emplace(lines[i].name, lines[i].value);
}

const std::string* SectionView::Find(const char* key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string FormatNumber(Form form, long long value) {
    char text[32];
    switch (form) {
    // The width is a minimum, not a limit: 5 gives 0x05, 0x123 gives 0x123.
    case Form::Hex2: std::snprintf(text, sizeof(text), "0x%02X", static_cast<unsigned>(value)); break;
    case Form::Hex4: std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(value)); break;
    case Form::Hex8: std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value)); break;
    case Form::Flag: return value ? "Yes" : "No";
    default: std::snprintf(text, sizeof(text), "%lld", value); break;
    }
    return text;
}

bool PutText(cIni& ini, const char* section, const char* key, const std::string& value) {
    return ini.PutValue(section, nullptr, key, value);
}

Section& Section::Add(std::unique_ptr<Part> part) {
    parts_.push_back(std::move(part));
    return *this;
}

Section& Section::Check(std::function<bool(const Section&)> rule) {
    rules_.push_back(std::move(rule));
    return *this;
}

bool Section::Save(cIni* ini) const {
    if (!ini) return false;
    for (const auto& part : parts_)
        if (!part->Save(*ini, name_)) return false;
    return true;
}

bool Section::Load(const cIni* ini) {
    if (!ini) return false;
    try {
        const SectionView view(*ini, name_);
        for (const auto& part : parts_)
            if (!part->Stage(view)) return false;
        for (const auto& rule : rules_)
            if (!rule(*this)) return false;
    } catch (const std::bad_alloc&) {
        // Running out of memory while staging or checking counts as a failed load, still ahead of
        // any Commit.
        return false;
    }
    for (const auto& part : parts_) part->Commit();
    return true;
}

long long Section::Value(const char* key) const {
    long long value = 0;
    for (const auto& part : parts_)
        if (part->Candidate(key, value)) return value;
    return 0;
}

std::vector<KeyInfo> Section::Keys() const {
    std::vector<KeyInfo> keys;
    for (const auto& part : parts_) part->Describe(keys);
    return keys;
}

}  // namespace doko
