#pragma once
// Whether this thread keeps the results of pure computations from one run
// to the next: the last powers taken, the last diagram fitted, the parsed
// formats of page 1, the texts of a study's values. A process that runs
// many decks (a study's worker, the runners' worker) turns it on, and each
// kept result is the bits computing it again would give. Off, the default,
// nothing is kept: zevivad runs one deck a process, and its run holds no
// memory beyond what it owns.

namespace zevivad {

bool keepingResults();

// From now on, for the calling thread.
void keepResults();

}  // namespace zevivad
