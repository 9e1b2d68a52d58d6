// The I/O bus: per-port chains of device handlers, and the machine's bus with wait tables.
//
// Handlers are attached either as a list of attachments (port, direction, device, handler
// index), which is what a machine's port map (machine/portmap.h) turns into, or for one
// device with a table of rows ending in a row with direction 0:
//
//   const IOBus::Connector c_probe[] = {
//       { 0x1A, IOBus::portin, 0 },   // input handler 0 of the device's table
//       { 0x1A, IOBus::portout, 0 },  // output handler 0
//       { 0, 0, 0 } };
//   if (!bus.Connect(probe, c_probe)) return false;
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/device.h"

class IOBus {
public:
    enum : BYTE { portend = 0, portin = 1, portout = 2 };

    // One row of a connection table.
    struct Connector {
        int port;    // port number (low byte of the address)
        BYTE dir;    // portin, portout; portend ends the table
        BYTE index;  // index into the device's input or output handler table
    };

    // One handler of one device on one port.
    struct Attachment {
        int port;
        BYTE dir;  // portin or portout
        Device* dev;
        BYTE index;  // index into the device's input or output handler table
    };

    // Serves every port nobody else serves: reads 0xFF, ignores writes.
    class DummyIO : public Device {
    public:
        DummyIO() : Device(0) {}
        const PortDescriptor* GetDescriptor() const override { return &descriptor; }
        BYTE dummyIn(int port);
        void dummyOut(int port, BYTE data);

    private:
        static const InFuncPtr indef[];
        static const OutFuncPtr outdef[];
        static const PortDescriptor descriptor;
    };
    static DummyIO dummy;

    IOBus();
    ~IOBus();
    IOBus(const IOBus&) = delete;
    IOBus& operator=(const IOBus&) = delete;

    // Creates nports chains (1 to 256), each holding the placeholder. False when nports is
    // out of range or memory runs out.
    bool Init(int nports);
    // Attaches the handlers named by the table. The whole table is checked first: a row with a
    // port beyond the port count or a handler index beyond the device's table fails the call
    // and attaches nothing. False also when memory runs out (error 2).
    bool Connect(Device* dev, const Connector* table);
    // Attaches every entry in order, after checking them all as above (a null device, or a
    // direction other than portin and portout, fails too).
    bool Connect(std::span<const Attachment> list);

    // AND of every attached handler's answer; 0xFF for a port beyond the port count.
    BYTE In(int port) const {
        const unsigned p = static_cast<unsigned>(port) & 0xFF;
        if (p >= ins.size()) return 0xFF;
        const InEntry* e = &ins[p];
        unsigned data = 0xFF;
        do {
            data &= e->func(e->dev, port);
            e = e->next.get();
        } while (e);
        return static_cast<BYTE>(data);
    }
    // Every attached handler sees the write, in chain order; ignored beyond the port count.
    void Out(int port, BYTE data) const {
        const unsigned p = static_cast<unsigned>(port) & 0xFF;
        if (p >= outs.size()) return;
        const OutEntry* e = &outs[p];
        do {
            e->func(e->dev, port, data);
            e = e->next.get();
        } while (e);
    }

    int GetPortCount() const { return static_cast<int>(ins.size()); }
    // Number of handlers attached to a port (the placeholder counts as none).
    int InChainLength(int port) const;
    int OutChainLength(int port) const;
    // The devices and handlers attached to a port, in call order (the placeholder is left out).
    std::vector<std::pair<const Device*, PortInFunc>> InHandlers(int port) const;
    std::vector<std::pair<const Device*, PortOutFunc>> OutHandlers(int port) const;

private:
    struct InEntry {
        Device* dev;
        PortInFunc func;
        std::unique_ptr<InEntry> next;
    };
    struct OutEntry {
        Device* dev;
        PortOutFunc func;
        std::unique_ptr<OutEntry> next;
    };

    std::vector<InEntry> ins;
    std::vector<OutEntry> outs;
};

// One of the machine's two buses: the IOBus plus wait clocks per port.
class PortBus6 {
public:
    PortBus6();
    ~PortBus6();
    PortBus6(const PortBus6&) = delete;
    PortBus6& operator=(const PortBus6&) = delete;

    // Creates the bus with nports ports, all unconnected, and clears both wait tables.
    // Failure sets error 8 (2 when memory runs out) and returns false.
    bool Init(int nports);
    bool Connect(Device* dev, const IOBus::Connector* table);
    bool Connect(std::span<const IOBus::Attachment> list);

    // clock, when given, gets the port's wait clocks added (port & 0xFF).
    BYTE In(int port, int* clock = nullptr) {
        if (clock) *clock += static_cast<int>(inwait[port & 0xFF]);
        return bus ? bus->In(port) : 0xFF;
    }
    void Out(int port, BYTE data, int* clock = nullptr) {
        if (clock) *clock += static_cast<int>(outwait[port & 0xFF]);
        if (bus) bus->Out(port, data);
    }

    void SetInWait(int port, unsigned clocks) { inwait[port & 0xFF] = clocks; }
    void SetOutWait(int port, unsigned clocks) { outwait[port & 0xFF] = clocks; }
    unsigned GetInWait(int port) const { return inwait[port & 0xFF]; }
    unsigned GetOutWait(int port) const { return outwait[port & 0xFF]; }

    IOBus* GetBus() const { return bus.get(); }

private:
    std::unique_ptr<IOBus> bus;
    unsigned inwait[256];
    unsigned outwait[256];
};
