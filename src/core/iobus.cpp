/*
 * Builds and inspects the handler chains that port reads and writes walk. Each port starts with a
 * shared placeholder as its head entry; the first real handler overwrites that entry, and later
 * ones are linked behind it. Connection tables are converted to attachment lists, so both forms
 * pass through the same checks before any chain changes. PortBus6 owns such a bus and adds wait
 * tables; its Init must succeed before Connect can.
 */
#include "core/iobus.h"

#include <new>

#include "base/error.h"

// ---- placeholder device ---------------------------------------------------------------

BYTE IOBus::DummyIO::dummyIn(int) { return 0xFF; }
void IOBus::DummyIO::dummyOut(int, BYTE) {}

// One handler in each direction, at index 0, which is the slot IOBus::Init copies into every new
// chain.
const Device::InFuncPtr IOBus::DummyIO::indef[] = {InPort<&IOBus::DummyIO::dummyIn>};
const Device::OutFuncPtr IOBus::DummyIO::outdef[] = {OutPort<&IOBus::DummyIO::dummyOut>};
const PortDescriptor IOBus::DummyIO::descriptor = {indef, outdef};

IOBus::DummyIO IOBus::dummy;

namespace {

// Attaches (dev, func) to the chain of a port: in place of the placeholder, or after the head.
template <class Entry, class Func>
bool Attach(Entry& head, Device* dev, Func func, const Device* placeholder) {
    // Overwriting the placeholder keeps every chain at one entry or more, which the do-while loops
    // in In and Out rely on, and needs no allocation.
    if (head.dev == placeholder) {
        head.dev = dev;
        head.func = func;
        return true;
    }
    std::unique_ptr<Entry> e(new (std::nothrow) Entry{dev, func, nullptr});
    if (!e) {
        Error::SetError(Error::ErrMemory);
        return false;
    }
    // The new entry goes directly behind the head, so attaching A, B, C to one port gives the call
    // order A, C, B.
    e->next = std::move(head.next);
    head.next = std::move(e);
    return true;
}

template <class Entry>
int ChainLength(const Entry& head, const Device* placeholder) {
    int n = 0;
    // Only a head can be the placeholder, so an unconnected port counts as 0 although its chain
    // has one entry.
    for (const Entry* e = &head; e; e = e->next.get())
        if (e->dev != placeholder) n++;
    return n;
}

template <class Func, class Entry>
std::vector<std::pair<const Device*, Func>> Handlers(const Entry& head, const Device* placeholder) {
    std::vector<std::pair<const Device*, Func>> list;
    for (const Entry* e = &head; e; e = e->next.get())
        if (e->dev != placeholder) list.emplace_back(e->dev, e->func);
    return list;
}

}  // namespace

// ---- IOBus ------------------------------------------------------------------------------

IOBus::IOBus() = default;
IOBus::~IOBus() = default;

bool IOBus::Init(int nports) {
    // In and Out reduce the port number to its low byte, so chains past 256 could not be reached.
    if (nports <= 0 || nports > 256) return false;
    try {
        // The chains are built aside and swapped in once complete: a failed allocation leaves the
        // previous ones in place, while success drops all earlier attachments.
        std::vector<InEntry> newins;
        std::vector<OutEntry> newouts;
        newins.reserve(nports);
        newouts.reserve(nports);
        const PortDescriptor* pd = dummy.GetDescriptor();
        for (int i = 0; i < nports; i++) {
            newins.push_back(InEntry{&dummy, pd->intbl[0], nullptr});
            newouts.push_back(OutEntry{&dummy, pd->outtbl[0], nullptr});
        }
        ins.swap(newins);
        outs.swap(newouts);
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
        return false;
    }
    return true;
}

bool IOBus::Connect(Device* dev, const Connector* table) {
    if (!dev || !table || !dev->GetDescriptor()) return false;
    std::vector<Attachment> list;
    for (const Connector* c = table; c->dir != portend; c++) {
        // Only the low two bits select the direction. A row whose bits give 0 or 3 is skipped,
        // whereas the loop ends only on a whole byte of 0.
        const BYTE dir = c->dir & 3;
        if (dir == portin || dir == portout) list.push_back({c->port, dir, dev, c->index});
    }
    return Connect(list);
}

bool IOBus::Connect(std::span<const Attachment> list) {
    // Check every entry before attaching anything.
    for (const Attachment& a : list) {
        if (!a.dev || (a.dir != portin && a.dir != portout)) return false;
        const PortDescriptor* pd = a.dev->GetDescriptor();
        if (!pd) return false;
        if (a.port < 0 || a.port >= GetPortCount()) return false;
        const size_t count = a.dir == portin ? pd->intbl.size() : pd->outtbl.size();
        if (a.index >= count) return false;
        // A slot inside the table may still be null; it is refused here because In and Out call
        // handlers without testing them.
        if (a.dir == portin ? !pd->intbl[a.index] : !pd->outtbl[a.index]) return false;
    }

    for (const Attachment& a : list) {
        const PortDescriptor* pd = a.dev->GetDescriptor();
        if (a.dir == portin) {
            // Running out of memory here returns at once, and the entries attached earlier in the
            // list stay attached.
            if (!Attach(ins[a.port], a.dev, pd->intbl[a.index], &dummy)) return false;
        } else {
            if (!Attach(outs[a.port], a.dev, pd->outtbl[a.index], &dummy)) return false;
        }
    }
    return true;
}

int IOBus::InChainLength(int port) const {
    if (port < 0 || port >= GetPortCount()) return 0;
    return ChainLength(ins[port], &dummy);
}

int IOBus::OutChainLength(int port) const {
    if (port < 0 || port >= GetPortCount()) return 0;
    return ChainLength(outs[port], &dummy);
}

std::vector<std::pair<const Device*, PortInFunc>> IOBus::InHandlers(int port) const {
    if (port < 0 || port >= GetPortCount()) return {};
    return Handlers<PortInFunc>(ins[port], &dummy);
}

std::vector<std::pair<const Device*, PortOutFunc>> IOBus::OutHandlers(int port) const {
    if (port < 0 || port >= GetPortCount()) return {};
    return Handlers<PortOutFunc>(outs[port], &dummy);
}

// ---- PortBus6 ---------------------------------------------------------------------------

PortBus6::PortBus6() {
    // The wait tables work without a bus, so they need defined values before Init is called.
    for (int i = 0; i < 256; i++) inwait[i] = outwait[i] = 0;
}

PortBus6::~PortBus6() = default;

bool PortBus6::Init(int nports) {
    if (nports <= 0 || nports > 256) {
        Error::SetError(Error::ErrInit);
        return false;
    }
    std::unique_ptr<IOBus> newbus(new (std::nothrow) IOBus);
    if (!newbus) {
        Error::SetError(Error::ErrMemory);
        return false;
    }
    if (!newbus->Init(nports)) return false;  // only a failed allocation gets here (error 2)
    // Replaces the old bus only after the new one is ready; a failed Init therefore keeps the old
    // bus, its attachments and its wait clocks.
    bus = std::move(newbus);
    for (int i = 0; i < 256; i++) inwait[i] = outwait[i] = 0;
    return true;
}

// Returns false until Init has created a bus.
bool PortBus6::Connect(Device* dev, const IOBus::Connector* table) { return bus && bus->Connect(dev, table); }

bool PortBus6::Connect(std::span<const IOBus::Attachment> list) { return bus && bus->Connect(list); }
