#pragma once

namespace vl {

// The program: builds the context, reads the preferences and runs until asked to stop.
int run(int argc, char** argv);

}  // namespace vl
