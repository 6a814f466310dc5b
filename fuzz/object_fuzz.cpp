// The object-file reader behind tms7dump: any bytes give a dump and 0 or 2.
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "object/object_dump.h"

TMS7_FUZZ_TARGET(object) {
    std::string out;
    int code = tms7::dump_object(std::string_view(reinterpret_cast<const char*>(data), size), out);
    if (code != 0 && code != 2) tms7::fuzz::fail("exit code other than 0 or 2");
    if (out.size() > 64 * size + 4096) tms7::fuzz::fail("dump out of proportion to the input");
}
