// Device base classes and the port handler tables they publish to the I/O bus.
//
// A device class that owns ports derives from Device and declares its handlers as
// ordinary member functions plus two constant tables built with InPort/OutPort:
//
//   class PIO6 : public P6DEVICE, public Device {
//   public:
//       const PortDescriptor* GetDescriptor() const override { return &descriptor; }
//   private:
//       BYTE InA(int port);
//       void OutA(int port, BYTE data);
//       static const Device::InFuncPtr indef[];
//       static const Device::OutFuncPtr outdef[];
//       static const PortDescriptor descriptor;
//   };
//
//   const Device::InFuncPtr PIO6::indef[] = { InPort<&PIO6::InA> };
//   const Device::OutFuncPtr PIO6::outdef[] = { OutPort<&PIO6::OutA> };
//   const PortDescriptor PIO6::descriptor = { indef, outdef };
//
// The machine then connects it with a constant IOBus::Connector table (iobus.h).
#pragma once

#include <bit>
#include <span>
#include <string>

#include "base/types.h"

class VM6;
class Device;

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

// The tables of a device's input and output handlers; handlers are numbered by position.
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
// identifier. The scheduler calls EventCallback when one of the device's events is due.
class P6DEVICE {
public:
    P6DEVICE(VM6* vm, DeviceID id) : vm(vm), DevID(id) {}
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
};
