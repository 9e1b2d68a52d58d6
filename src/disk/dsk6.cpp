/*
 * Keeps an optional disk image for each of four slots and changes image, path and system flag
 * together. Mount and MountImage check their input and end in Install, while Unmount closes an
 * image and empties its slot. The queries reach a slot through Image, which answers null for an
 * empty drive or a bad index. Controllers built on this class sum up waiting time in Delay, and
 * ScheduleEvent turns that sum into one event. For save states, DrivesPart opens the named images
 * aside in Stage and swaps them in with Commit, so a failed load leaves the mounted disks alone.
 */
#include "disk/dsk6.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "base/pathutil.h"
#include "core/schedule.h"
#include "disk/d88.h"
#include "persistence/dokovalue.h"

namespace {

// True when both paths name the same file (also through links or different spellings).
bool SameFile(const std::string& a, const std::string& b) {
    // The overload with an error code does not throw. When the file system cannot compare the two,
    // the spelling of the paths decides.
    std::error_code ec;
    const bool same = std::filesystem::equivalent(ToHostEncoding(a), ToHostEncoding(b), ec);
    return ec ? a == b : same;
}

}  // namespace

DSK6::DSK6(VM6* vm, DeviceID id, cSche* sche) : P6DEVICE(vm, id, sche) {}

DSK6::~DSK6() {
    // Unmount is used instead of plain destruction so that a close that fails is still reported.
    for (int d = 0; d < kMaxDrives; d++) Unmount(d);
}

cD88* DSK6::Image(int drive) const {
    // The limit is the number of slots, not DrvNum. Controllers that must not reach an unfitted
    // drive compare with DrvNum themselves.
    if (drive < 0 || drive >= kMaxDrives) return nullptr;
    return drives_[static_cast<std::size_t>(drive)].image.get();
}

bool DSK6::IsMounted(int drive) const { return Image(drive) != nullptr; }
bool DSK6::IsSystemDisk(int drive) const { return Image(drive) && drives_[static_cast<std::size_t>(drive)].system; }
bool DSK6::IsProtect(int drive) const { return Image(drive) && Image(drive)->IsProtect(); }
std::string DSK6::GetPath(int drive) const { return Image(drive) ? drives_[static_cast<std::size_t>(drive)].path : ""; }
std::string DSK6::GetName(int drive) const { return Image(drive) ? Image(drive)->GetName() : ""; }

// The failure is remembered in the image, so unmounting a disk also removes its failure from this
// answer.
bool DSK6::WriteFailed() const {
    for (int d = 0; d < kMaxDrives; d++)
        if (Image(d) && Image(d)->WriteFailed()) return true;
    return false;
}

void DSK6::Unmount(int drive) {
    if (drive < 0 || drive >= kMaxDrives) return;
    Drive& d = drives_[static_cast<std::size_t>(drive)];
    // Closing comes before the path is cleared, because the message names the file.
    if (d.image && !d.image->Close())
        std::fprintf(stderr, "disk: closing %s reported an error: the last writes may be lost\n", d.path.c_str());
    d.image.reset();
    d.path.clear();
    d.system = false;
}

// Needs a drive index in range and an image that is not null; neither is checked here. Callers
// unmount first, so that the old image is closed with its errors reported.
void DSK6::Install(int drive, const std::string& path, std::unique_ptr<cD88> image) {
    Drive& d = drives_[static_cast<std::size_t>(drive)];
    d.image = std::move(image);
    d.path = path;
    // A system disk starts with "SYS" in the first sector of track 0.
    cD88& img = *d.image;
    // On a track without data GetByte gives FFH, so such a disk does not count as a system disk.
    // The three reads happen in the order they are declared.
    img.Seek(0, -1);
    const BYTE s = img.GetByte(), y = img.GetByte(), s2 = img.GetByte();
    d.system = s == 'S' && y == 'Y' && s2 == 'S';
    // Three bytes were consumed by the test, so the image goes back to the start of track 0 for
    // its first real user.
    img.Seek(0, -1);
}

bool DSK6::Mount(int drive, const std::string& path, bool read_only, std::string* why) {
    std::string reason;
    // Every refusal leaves the drive empty, and an index outside the slots is harmless because
    // Unmount ignores it. Messages count drives from one: index 2 gives "there is no drive 3".
    auto fail = [&](const std::string& text) {
        Unmount(drive);
        Error::SetError(Error::ErrDiskMount, path + ": " + text);
        if (why) *why = text;
        return false;
    };
    if (drive < 0 || drive >= DrvNum) return fail("there is no drive " + std::to_string(drive + 1));
    // The old disk leaves before the new file is opened, so mounting the same file again in this
    // drive does not meet its own earlier handle.
    Unmount(drive);
    for (int d = 0; d < kMaxDrives; d++)
        if (d != drive && Image(d) && SameFile(GetPath(d), path))
            return fail("already mounted in drive " + std::to_string(d + 1));
    auto image = std::make_unique<cD88>();
    if (!image->Open(path, read_only, &reason)) return fail(reason);
    Install(drive, path, std::move(image));
    return true;
}

// A refusal here changes nothing: the drive keeps its disk and no error is set.
bool DSK6::MountImage(int drive, std::unique_ptr<cD88> image) {
    if (drive < 0 || drive >= DrvNum || !image || !image->IsOpen()) return false;
    Unmount(drive);
    // The name is copied first. Argument evaluation order is not fixed, so asking for it inside
    // the call could find the pointer already moved away.
    const std::string path = image->GetFileName();
    Install(drive, path, std::move(image));
    return true;
}

void DSK6::ScheduleEvent(int id) {
    // No mechanism takes longer than a minute; a crafted disk cannot push an event further.
    constexpr long long kLongest = 60LL * 1000 * 1000;
    // A delay of 90,000,000 is cut to 60,000,000 microseconds. With no delay pending, no event is
    // made at all.
    if (Delay > 0 && sche) sche->Add(this, id, static_cast<double>(std::min(Delay, kLongest)), cSche::EV_US);
    Delay = 0;
}

// "DISK_%d_FileName", "DISK_%d_trkno" and "DISK_%d_secno" of each mounted drive. A load
// opens every named image before anything changes; then all drives are emptied and the
// named ones mounted again at their saved position.
class DSK6::DrivesPart final : public doko::Part {
public:
    explicit DrivesPart(DSK6& dev) : dev_(dev) {}

    // An empty drive writes no keys, and Stage takes a missing file name as an empty drive.
    bool Save(cIni& ini, const char* section) const override {
        for (int d = 0; d < kMaxDrives; d++) {
            const cD88* img = dev_.Image(d);
            if (!img) continue;
            const std::string prefix = "DISK_" + std::to_string(d) + "_";
            if (!doko::PutText(ini, section, (prefix + "FileName").c_str(), dev_.GetPath(d)) ||
                !doko::PutText(ini, section, (prefix + "trkno").c_str(), std::to_string(img->GetTrack())) ||
                !doko::PutText(ini, section, (prefix + "secno").c_str(), std::to_string(img->GetSecCounter())))
                return false;
        }
        return true;
    }

    bool Stage(const doko::SectionView& view) override {
        // Drops images left from an earlier Stage that was never committed.
        for (auto& s : staged_) s = Staged{};
        for (int d = 0; d < kMaxDrives; d++) {
            const std::string prefix = "DISK_" + std::to_string(d) + "_";
            const std::string* path = view.Find((prefix + "FileName").c_str());
            if (!path || path->empty()) continue;
            Staged& s = staged_[static_cast<std::size_t>(d)];
            // Without saved position keys the disk starts at the first sector of track 0.
            long long track = 0, sector = -1;
            const std::string* t = view.Find((prefix + "trkno").c_str());
            const std::string* n = view.Find((prefix + "secno").c_str());
            if (t && !doko::ParseRanged(*t, track, 0, cD88::kTracks - 1)) return false;
            if (n && !doko::ParseRanged(*n, sector, -1, 65535)) return false;
            // Comparing with the lower drives is enough to check each pair once; one file in two
            // drives fails the load.
            for (int e = 0; e < d; e++)
                if (staged_[static_cast<std::size_t>(e)].image && SameFile(staged_[static_cast<std::size_t>(e)].path, *path))
                    return false;
            // An image still mounted under this name keeps its read-only request.
            bool read_only = false;
            // All drives are searched, since the state may put the file in another drive than the
            // one holding it now.
            for (int e = 0; e < kMaxDrives; e++)
                if (dev_.Image(e) && SameFile(dev_.GetPath(e), *path) && dev_.Image(e)->IsProtect()) read_only = true;
            auto image = std::make_unique<cD88>();
            std::string why;
            if (!image->Open(*path, read_only, &why)) {
                std::fprintf(stderr, "disk: cannot mount %s again: %s\n", path->c_str(), why.c_str());
                return false;
            }
            s.image = std::move(image);
            s.path = *path;
            s.track = static_cast<int>(track);
            s.sector = static_cast<int>(sector);
        }
        return true;
    }

    // All drives are emptied before the first install, so a drive with no staged image ends up
    // empty.
    void Commit() override {
        for (int d = 0; d < kMaxDrives; d++) dev_.Unmount(d);
        for (int d = 0; d < kMaxDrives; d++) {
            Staged& s = staged_[static_cast<std::size_t>(d)];
            if (!s.image) continue;
            dev_.Install(d, s.path, std::move(s.image));
            // Must follow Install, which leaves the image on track 0.
            dev_.Image(d)->Seek(s.track, s.sector);
        }
        for (auto& s : staged_) s = Staged{};
    }

    // Lists the same keys as Save, for the same drives, with the ranges that Stage accepts.
    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        for (int d = 0; d < kMaxDrives; d++) {
            if (!dev_.Image(d)) continue;
            const std::string prefix = "DISK_" + std::to_string(d) + "_";
            keys.push_back(doko::KeyInfo{prefix + "FileName", doko::Form::Text});
            keys.push_back(doko::KeyInfo{prefix + "trkno", doko::Form::Dec, 0, cD88::kTracks - 1});
            keys.push_back(doko::KeyInfo{prefix + "secno", doko::Form::Dec, -1, 65535});
        }
    }

private:
    // An opened disk waiting for Commit; a null image means that the drive will be empty.
    struct Staged {
        std::unique_ptr<cD88> image;
        std::string path;
        int track = 0, sector = -1;
    };
    DSK6& dev_;
    std::array<Staged, kMaxDrives> staged_;
};

// The part keeps a reference to this device and must not outlive it.
std::unique_ptr<doko::Part> DSK6::DrivePart() { return std::make_unique<DrivesPart>(*this); }
