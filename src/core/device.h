// Device base classes and the port handler tables they publish to the I/O bus.
//
// A device class that owns ports derives from Device, declares its handlers as ordinary
// member functions, names each with an enum, and builds its two constant tables from those
// names with HandlerTable (a name used twice or left out does not compile):
//
//   class PIO6 : public P6DEVICE, public Device {
//   public:
//       enum InHandler : BYTE { kInPortA, kInCount };
//       enum OutHandler : BYTE { kOutPortA, kOutCount };
//       const PortDescriptor* GetDescriptor() const override { return &descriptor; }
//   private:
//       BYTE InA(int port);
//       void OutA(int port, BYTE data);
//       static const std::array<PortInFunc, kInCount> indef;
//       static const std::array<PortOutFunc, kOutCount> outdef;
//       static const PortDescriptor descriptor;
//   };
//
//   const std::array<PortInFunc, PIO6::kInCount> PIO6::indef =
//       HandlerTable<PortInFunc>({{kInPortA, InPort<&PIO6::InA>}});
//   ...
//   const PortDescriptor PIO6::descriptor = {indef, outdef};
//
// The machine's port map (machine/portmap.h) names the ports each handler serves.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "base/types.h"

class VM6;
class Device;
class cSche;

// Four ASCII characters kept as four bytes in reading order ("CPU1" is the bytes C, P, U, 1).
using DeviceID = DWORD;

constexpr DeviceID MakeDeviceID(const char (&code)[5]) {
    const DWORD b0 = static_cast<BYTE>(code[0]);
    const DWORD b1 = static_cast<BYTE>(code[1]);
    const DWORD b2 = static_cast<BYTE>(code[2]);
    const DWORD b3 = static_cast<BYTE>(code[3]);
    if constexpr (std::endian::native == std::endian::little)
        return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
    else
        return (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
}

// The four characters of an identifier (0 bytes are kept as they are).
std::string DeviceIDString(DeviceID id);

// Handler signatures as stored in the tables: the device and the full 16-bit port number.
using PortInFunc = BYTE (*)(Device* dev, int port);
using PortOutFunc = void (*)(Device* dev, int port, BYTE data);

// The tables of a device's input and output handlers, indexed by the device's handler enums.
struct PortDescriptor {
    std::span<const PortInFunc> intbl;
    std::span<const PortOutFunc> outtbl;
};

namespace device_detail {
template <class T>
struct MemberOwner;
template <class C, class R, class... A>
struct MemberOwner<R (C::*)(A...)> {
    using type = C;
};
template <class C, class R, class... A>
struct MemberOwner<R (C::*)(A...) const> {
    using type = C;
};
template <class C, class R, class... A>
struct MemberOwner<R (C::*)(A...) noexcept> {
    using type = C;
};
template <class C, class R, class... A>
struct MemberOwner<R (C::*)(A...) const noexcept> {
    using type = C;
};
}  // namespace device_detail

// Adapters from member functions to table entries. C is the class that derives from Device;
// F may be a member of C or of one of its bases.
template <class C, auto F>
BYTE PortInThunk(Device* dev, int port) {
    return (static_cast<C*>(dev)->*F)(port);
}
template <class C, auto F>
void PortOutThunk(Device* dev, int port, BYTE data) {
    (static_cast<C*>(dev)->*F)(port, data);
}

// InPort<&Dev::Handler> when the handler is declared in the Device-derived class itself,
// InPortOf<Dev, &Base::Handler> when it is inherited from a base that is not a Device.
template <auto F>
inline constexpr PortInFunc InPort = &PortInThunk<typename device_detail::MemberOwner<decltype(F)>::type, F>;
template <auto F>
inline constexpr PortOutFunc OutPort = &PortOutThunk<typename device_detail::MemberOwner<decltype(F)>::type, F>;
template <class C, auto F>
inline constexpr PortInFunc InPortOf = &PortInThunk<C, F>;
template <class C, auto F>
inline constexpr PortOutFunc OutPortOf = &PortOutThunk<C, F>;

// A handler table from (enum, handler) pairs in any order; every slot must be named exactly
// once, or the table does not compile.
template <class Func, size_t N>
consteval std::array<Func, N> HandlerTable(const std::pair<int, Func> (&named)[N]) {
    std::array<Func, N> table{};
    // Kept apart from the table: comparing function addresses is not always a constant
    // expression (sanitizer builds).
    std::array<bool, N> taken{};
    for (const auto& [slot, func] : named) {
        if (slot < 0 || slot >= static_cast<int>(N) || taken[static_cast<size_t>(slot)])
            throw "every handler slot named once";
        taken[static_cast<size_t>(slot)] = true;
        table[static_cast<size_t>(slot)] = func;
    }
    return table;
}

class IDevice {
public:
    virtual const DeviceID* GetID() const = 0;
    virtual const PortDescriptor* GetDescriptor() const = 0;
    virtual ~IDevice() = default;
};

// Base of every device that owns I/O ports.
class Device : public IDevice {
public:
    using InFuncPtr = PortInFunc;
    using OutFuncPtr = PortOutFunc;
    using Descriptor = PortDescriptor;

    explicit Device(DeviceID id) : PortDevID(id) {}
    ~Device() override = default;

    const DeviceID* GetID() const override { return &PortDevID; }
    const PortDescriptor* GetDescriptor() const override { return nullptr; }

private:
    DeviceID PortDevID;
};

// Base of the emulated devices and the debug windows: the owning machine (not owned) and the
// identifier, plus the machine's scheduler, which runs the device's events (null: none).
// Everything else a device uses is handed to its constructor by the model that builds it.
// The scheduler calls EventCallback when one of the device's events is due.
class P6DEVICE {
public:
    P6DEVICE(VM6* vm, DeviceID id, cSche* sche) : vm(vm), DevID(id), sche(sche) {}
    virtual ~P6DEVICE() = default;
    P6DEVICE(const P6DEVICE&) = delete;
    P6DEVICE& operator=(const P6DEVICE&) = delete;

    // id: the event's identifier; remaining: its remaining count (0 or negative: clocks overdue).
    virtual void EventCallback(int id, int remaining);

    VM6* GetVM() const { return vm; }
    DeviceID GetDevID() const { return DevID; }

protected:
    VM6* vm;
    DeviceID DevID;
    cSche* const sche;
};
