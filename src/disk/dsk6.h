// The disk device "DISK" every model has: up to four drives, each with an optional D88
// image, mounting and the queries of the status bar and the tape's automatic start. The
// PC-6001 and mkII reach the drives through the external mini-disk unit (DSK60), the
// PC-6601 through its internal controller (DSK66).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class cD88;

class DSK6 : public P6DEVICE, public IDoko {
public:
    static constexpr int kMaxDrives = 4;

    DSK6(VM6* vm, DeviceID id, cSche* sche);
    ~DSK6() override;

    virtual void SetDrives(int n) = 0;
    virtual void Reset() = 0;
    virtual bool IsAccess(int drive) const = 0;

    // False (error 15, why set, the drive left empty) when the drive is not there, the file
    // cannot be read as a disk image or is already mounted in another drive. read_only
    // mounts the disk write-protected whatever the file allows.
    bool Mount(int drive, const std::string& path, bool read_only = false, std::string* why = nullptr);
    // The same with an image already open (tests, fuzzing).
    bool MountImage(int drive, std::unique_ptr<cD88> image);
    void Unmount(int drive);

    int GetDrives() const { return DrvNum; }
    bool IsMounted(int drive) const;
    bool IsSystemDisk(int drive) const;
    bool IsProtect(int drive) const;
    std::string GetPath(int drive) const;
    // The disk's own name (empty for an empty drive or a disk without one).
    std::string GetName(int drive) const;
    // True once a write of any mounted image failed to reach its file.
    bool WriteFailed() const;

protected:
    struct Drive {
        std::string path;
        std::unique_ptr<cD88> image;
        bool system = false;
    };

    // The drive's image, or null for an empty or missing drive (any index).
    cD88* Image(int drive) const;
    // Schedules event id after the pending delay, if there is one; the delay is used up.
    void ScheduleEvent(int id);
    // The save-state entries of the mounted drives, as the last part of a section.
    std::unique_ptr<doko::Part> DrivePart();

    int DrvNum = 0;
    std::array<Drive, kMaxDrives> drives_;
    long long Delay = 0;  // pending delay in microseconds

private:
    class DrivesPart;
    void Install(int drive, const std::string& path, std::unique_ptr<cD88> image);
};
