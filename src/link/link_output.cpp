// Writing a finished link: the image and the map appear together or not at
// all. Both are written completely first (a regular file under a temporary
// name beside it, see OutputFile), then the map is renamed into place and
// then the image; so a failure at any step leaves both files of an earlier
// run as they were (short of a failing last rename, after which the new map
// is taken away again). A device or FIFO is written as it goes.
#include <unistd.h>

#include "common/files.h"
#include "common/printable.h"
#include "link/link.h"

namespace tms7 {

bool write_link_outputs(const std::string& output, const std::string& map_path, const LinkResult& result,
                        std::string& error) {
    const bool has_map = !map_path.empty();
    std::string reason;
    auto failed = [&](const char* what, const std::string& path) {
        error = std::string("cannot write the ") + what + " " + printable_name(path) + ": " + reason;
        return false;
    };
    OutputFile image;
    OutputFile map;
    if (!image.open(output, reason)) return failed("image", output);
    if (has_map && !map.open(map_path, reason)) return failed("map", map_path);
    // The map goes first: on standard output the image follows it.
    if (has_map) {
        map.write(result.map);  // a failed write is reported by finish()
        if (!map.finish(reason)) return failed("map", map_path);
    }
    image.write(result.image);
    if (!image.finish(reason)) return failed("image", output);
    const bool map_replaced = map.staged();
    if (has_map && !map.commit(reason)) return failed("map", map_path);
    if (!image.commit(reason)) {
        // The new map was a file of this run's own, renamed into place just now.
        if (map_replaced) ::unlink(map.target().c_str());
        return failed("image", output);
    }
    return true;
}

}  // namespace tms7
