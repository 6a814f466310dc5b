// The tms7sim program: options, images, the run and its report, over the
// process's standard streams.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/image.h"

namespace tms7::sim {

// Reads the image files into one image; false with a message naming the file.
// With `runs_from_reset`, a binary placed to end at 0xFFFF (no origin) whose
// reset vector points where no image holds a byte is refused: it was linked
// for another address, and the run would start in empty memory.
bool read_images(const std::vector<std::string>& paths, std::optional<std::uint16_t> origin, Image& image,
                 std::string& error, bool runs_from_reset = true);

// The whole program; the arguments after the program name; the exit code.
int tms7sim_main(const std::vector<std::string>& args);

}  // namespace tms7::sim
