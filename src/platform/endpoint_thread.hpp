// The thread set-up that some audio stacks need before their endpoint calls
// (a multithreaded apartment), and its undo. The callers keep that shape:
// set up, work, undo only when the set-up said so. Defined by the platform's
// backend; on Linux nothing needs setting up and com_init_mta answers true.
#pragma once

namespace vl {

bool com_init_mta();
void com_uninit();

}  // namespace vl
