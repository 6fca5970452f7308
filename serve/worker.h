#pragma once
// The worker process of zevivad-serve (zevivad-serve --worker): requests on
// the standard input, answers on the standard output (protocol.h), one
// after the other, each deck run in memory exactly as zevivad runs it. The
// server never computes: a fault of the arithmetic ends the worker after
// its answer, and the server starts another.

namespace zevivad {

// The loop; returns when the server closes the pipe.
int runServeWorker();

}  // namespace zevivad
