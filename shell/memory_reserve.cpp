// The reserve the ending of a run out of memory runs in.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/memory_reserve.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Enough for the report's texts, the transcript's lines and the recording's last lines; large enough
// to be mapped on its own, so that giving it back frees address space as well as heap.
constexpr std::size_t kReserve = 512 * 1024;

void* reserve = nullptr;
void GiveBackTheReserve() {
  if (reserve) {
    std::free(reserve);
    reserve = nullptr;
  }
  throw std::bad_alloc();
}

}  // namespace

bool ReserveMemoryForTheEnding() {
  if (!reserve) reserve = std::malloc(kReserve);
  if (!reserve) return false;
  // Touched, so that the pages are really there to give back.
  std::memset(reserve, 0, kReserve);
  std::set_new_handler(GiveBackTheReserve);
  return true;
}
