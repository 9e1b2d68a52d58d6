/*
 * Answers the status bar's queries from the machine's devices. A missing machine or device reads
 * as 0 or false, so the bar can ask at any time without checking what is fitted.
 */
#include "emulation/machinestatus.h"

#include "cpu/sub6.h"
#include "disk/dsk6.h"
#include "machine/vm6.h"
#include "peripherals/key6.h"
#include "tape/cmtl.h"

int MachineStatus::KeyboardState() const { return vm_ && vm_->key ? vm_->key->GetIndicators() : 0; }

int MachineStatus::TapePosition() const { return vm_ && vm_->cmtl ? vm_->cmtl->GetCount() : 0; }

bool MachineStatus::TapeLoading() const { return vm_ && vm_->sub && vm_->sub->GetCmtStatus() == 1; }

int MachineStatus::DriveCount() const { return vm_ && vm_->disk ? vm_->disk->GetDrives() : 0; }

bool MachineStatus::DriveBusy(int drive) const { return vm_ && vm_->disk && vm_->disk->IsAccess(drive); }
