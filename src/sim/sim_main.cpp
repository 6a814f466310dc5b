// The tms7sim program.
#include "sim/sim_main.h"

#include <cstdio>

#include "common/files.h"
#include "common/printable.h"
#include "common/version.h"
#include "listing/listing.h"
#include "sim/host_io.h"
#include "sim/session.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

void print_error(const std::string& text) {
    std::string line = "tms7sim: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string version_text() {
    std::string_view banner = SIGN_ON_BANNER;
    std::size_t v = banner.rfind(" V");
    std::string_view version = v == std::string_view::npos ? std::string_view("V?") : banner.substr(v + 1);
    version = version.substr(0, version.find('/'));
    return "tms7sim " + std::string(version) + " (tms7asm toolchain " + std::string(TOOLCHAIN_VERSION) + ")\n";
}

bool merge_image(const Image& part, const std::string& path, Image& image, std::string& error) {
    for (const ImageRun& run : image_runs(part)) {
        for (std::uint32_t a = run.first; a < run.first + run.length; ++a) {
            if (image.has(a) && image.bytes[a] != part.bytes[a]) {
                error = printable_name(path) + ": the byte at " + hex4(a) + "H (" + hex2(part.bytes[a]) +
                        "H) differs from the one an earlier image puts there (" + hex2(image.bytes[a]) + "H)";
                return false;
            }
            image.set(static_cast<std::uint16_t>(a), part.bytes[a]);
        }
    }
    if (!image.start && part.start) image.start = part.start;
    return true;
}

}  // namespace

bool read_images(const std::vector<std::string>& paths, std::optional<std::uint16_t> origin, Image& image,
                 std::string& error, bool runs_from_reset) {
    // Binaries placed to end at 0xFFFF for want of --origin; judged once every
    // image is in, since another image may hold what the vector points to.
    std::vector<std::pair<std::string, std::unique_ptr<Image>>> placed;
    for (const std::string& path : paths) {
        std::string bytes;
        std::string reason;
        if (!read_whole_file(path, bytes, reason)) {
            error = "cannot read " + printable_name(path) + ": " + reason;
            return false;
        }
        auto part = std::make_unique<Image>();
        if (!read_image(bytes, image_format_for_path(path), origin, *part, reason)) {
            error = printable_name(path) + ": " + reason;
            return false;
        }
        if (part->empty()) {
            error = printable_name(path) + ": the image holds no bytes";
            return false;
        }
        if (!merge_image(*part, path, image, error)) return false;
        if (!origin && image_format_for_path(path) == ImageFormat::binary) placed.emplace_back(path, std::move(part));
    }
    if (runs_from_reset) {
        for (const auto& [path, binary] : placed) {
            std::string doubt = default_placement_doubt(*binary, image);
            if (!doubt.empty()) {
                error = path + ": " + doubt + " (or --call=ADDR to run one routine)";
                return false;
            }
        }
    }
    return true;
}

int tms7sim_main(const std::vector<std::string>& args) {
    SimOptions options;
    std::string error;
    if (!parse_sim_options(args, options, error)) {
        print_error(error);
        print_error("usage: tms7sim [OPTIONS] IMAGE... (tms7sim --help lists the options)");
        return 2;
    }
    if (options.help || options.version) {
        std::string text = options.help ? std::string(sim_usage()) : version_text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (options.acia) {
        for (const std::string& path : options.images) {
            if (path == "-") {
                print_error("standard input cannot be both an image and the serial port's input");
                return 2;
            }
        }
    }
    auto image = std::make_unique<Image>();
    if (!read_images(options.images, options.origin, *image, error, !options.call)) {
        print_error(error);
        return 2;
    }
    FileTraceSink trace;
    if (options.trace && !trace.open(options.trace_path, error)) {
        print_error("cannot write the trace " + printable_name(options.trace_path) + ": " + error);
        return 2;
    }
    StdioHost host;
    SimulationResult result = simulate(options, *image, host, &trace);
    bool output_ok = host.flush();
    std::string reason;
    if (options.trace && !trace.close(reason)) {
        result.messages.push_back("cannot write the trace " + printable_name(options.trace_path) + ": " + reason);
        result.exit_code = 2;
    }
    if (!output_ok || !host.output_error().empty()) {
        result.messages.push_back("cannot write standard output: " + host.output_error());
        result.exit_code = 2;
    }
    for (const std::string& message : result.messages) print_error(message);
    if (!result.summary.empty()) print_error(result.summary);
    return result.exit_code;
}

}  // namespace tms7::sim
