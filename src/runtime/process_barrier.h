// A memory barrier in every running thread of the process at once, so that
// a rarely taken path can order itself against a frequent one that uses
// only plain loads and stores.
#pragma once

namespace qv {

// Prepares process_barrier; false when the system has none, which callers
// must then do without.
bool process_barrier_ready();

// Returns when every thread of the process has passed a full memory barrier
// since the call began. Only after process_barrier_ready() gave true.
void process_barrier();

}  // namespace qv
