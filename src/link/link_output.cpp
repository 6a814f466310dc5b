// Writing a finished link: the image, the map and the debug file appear
// together or not at all. All are written completely first (a regular file
// under a temporary name beside it, see OutputFile), then renamed into place
// one after another, the image last; so a failure at any step leaves the
// files of an earlier run as they were (short of a failing later rename,
// after which the new files renamed before it are taken away again). A
// device or FIFO is written as it goes.
#include <unistd.h>

#include <array>

#include "common/files.h"
#include "common/printable.h"
#include "link/link.h"

namespace tms7 {

bool write_link_outputs(const std::string& output, const std::string& map_path, const LinkResult& result,
                        std::string& error) {
    struct Output {
        const char* what;
        const std::string* path;
        const std::string* bytes;
        OutputFile file;
        bool renamed = false;  // a staged file of this run's own now stands under the name
    };
    // In the order they are written: on standard output the image follows the others.
    std::array<Output, 3> outputs{{{"debug file", &result.debug_output, &result.debug, {}},
                                   {"map", &map_path, &result.map, {}},
                                   {"image", &output, &result.image, {}}}};
    std::string reason;
    auto failed = [&](const Output& o) {
        error = std::string("cannot write the ") + o.what + " " + printable_name(*o.path) + ": " + reason;
        return false;
    };
    auto wanted = [](const Output& o) { return !o.path->empty(); };
    for (Output& o : outputs) {
        if (wanted(o) && !o.file.open(*o.path, reason)) return failed(o);
    }
    for (Output& o : outputs) {
        if (!wanted(o)) continue;
        o.file.write(*o.bytes);  // a failed write is reported by finish()
        if (!o.file.finish(reason)) return failed(o);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        Output& o = outputs[i];
        if (!wanted(o)) continue;
        const bool staged = o.file.staged();
        if (o.file.commit(reason)) {
            o.renamed = staged;
            continue;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j].renamed) ::unlink(outputs[j].file.target().c_str());
        }
        return failed(o);
    }
    return true;
}

}  // namespace tms7
