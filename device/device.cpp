// Starting and stopping the platform under the device services.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/device.h"

#include "device/input.h"
#include "device/platform.h"

void StartDevice() { PlatformStart(); }

void StopDevice() {
  StopTone();
  PlatformStop();
}
