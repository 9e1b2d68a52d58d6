#include "tape/p6t.h"

cP6T::cP6T() = default;
cP6T::~cP6T() = default;

bool cP6T::Readf(const std::string&) { return false; }
bool cP6T::ReadP6T(const std::string&) { return false; }
bool cP6T::ReadRaw(const std::string&) { return false; }
bool cP6T::ReadfBytes(std::span<const BYTE>, const std::string&) { return false; }
bool cP6T::ReadBlocks(const std::vector<TapeBlock>&, const std::string&) { return false; }
bool cP6T::WriteP6T(const std::string&) const { return false; }
P6TFooter cP6T::Footer() const { return {}; }
void cP6T::Rewind() {}
void cP6T::SetBoost(int factor) { factor_ = factor; }
bool cP6T::TickSilence() { return false; }
bool cP6T::TickPilot() { return false; }
BYTE cP6T::NextByte() { return 0; }
int cP6T::GetCount() const { return 0; }
int cP6T::GetSize() const { return 0; }
void cP6T::SetCount(int) {}
bool cP6T::DokoLoad(cIni*) { return false; }
bool cP6T::DokoSave(cIni*) { return false; }
doko::Section cP6T::DokoSection() { return doko::Section(SECTION); }
