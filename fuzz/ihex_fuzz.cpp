// The Intel HEX reader: any text is read or refused with a message; an image
// that was read is written again and reads back the same.
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "image/image.h"

TMS7_FUZZ_TARGET(ihex) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static tms7::Image image, again;
    image = tms7::Image{};
    std::string error;
    if (!tms7::read_intel_hex(text, image, error)) {
        if (error.empty()) tms7::fuzz::fail("refused without a message");
        return;
    }
    again = tms7::Image{};
    if (!tms7::read_intel_hex(tms7::write_intel_hex(image), again, error)) tms7::fuzz::fail("own output refused");
    if (again.bytes != image.bytes || again.present != image.present || again.start != image.start) {
        tms7::fuzz::fail("round trip changed the image");
    }
}
