// Memory kept back at start-up for the ending, so that memory running out ends with its report.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Sets aside a reserve and a handler for the first allocation that fails: it gives the reserve back,
// then fails that allocation as usual (std::bad_alloc), so that the report of "Out of memory" that
// follows, its text, its drawing and its last wait, has memory to run in. Called first thing by each
// entry point; false when not even the reserve could be had, and the run ends there, out of memory
// at its start.
bool ReserveMemoryForTheEnding();
