// Test access to the table engine's rewrite (restructure, purge): a hook called at each step,
// so that a test can end a child process exactly there and look at what is left on disk.
#pragma once

namespace vx::xbase::testing {

// Steps, in order: "written" (new files complete beside the old ones), and for a purge with
// a memo file "committed" (new table renamed to <file>.vxnew) and "memo-swapped" (new memo
// file renamed over the old one); finally "swapped" (new table in place).
extern void (*rewriteStepHook)(const char* step);

}  // namespace vx::xbase::testing
