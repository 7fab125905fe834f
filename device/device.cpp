// Starting and stopping the platform under the device services.
#include "device/device.h"

#include "device/input.h"
#include "device/platform.h"

void StartDevice() { PlatformStart(); }

void StopDevice() {
  StopTone();
  PlatformStop();
}
