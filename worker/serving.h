#pragma once
// The loop of zevivad-worker: requests on the standard input, answers on
// the standard output (protocol.h), one after the other, each deck run in
// memory exactly as zevivad runs it. A runner never computes: a fault of
// the arithmetic ends the worker after its answer, and the runner's pool
// starts another.

namespace zevivad {

// The loop; returns when the runner closes the pipe. onProcessor: each
// request is awaited a moment on the processor before the worker sleeps
// (readAnswer).
int runWorker(bool onProcessor = false, int processorMilliseconds = 0);

}  // namespace zevivad
