// The tms7sim program: options, images, the run and its report, over the
// process's standard streams.
#pragma once

#include <string>
#include <vector>

namespace tms7::sim {

// The whole program; the arguments after the program name; the exit code.
int tms7sim_main(const std::vector<std::string>& args);

}  // namespace tms7::sim
