// The tms7sim program.
#include "sim/sim_main.h"

#include <cstdio>
#include <memory>

#include "common/diagnostics.h"
#include "common/printable.h"
#include "image/image_files.h"
#include "sim/host_io.h"
#include "sim/program_names.h"
#include "sim/session.h"

namespace tms7::sim {

namespace {

// Drives the program from its arguments to the exit code: parse the options, load the image, load
// and resolve names, run, then report. Messages and the summary go to standard error, which leaves
// standard output to the simulated program and to the help and version texts. A failure before the
// run returns 2 at once; later failures are added to the result so that the summary is still
// printed.
void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void print(const Diagnostics& diagnostics) { print(format_diagnostics("tms7sim", diagnostics)); }

void print_error(std::string text) {
    Diagnostics one;
    one.error(std::move(text));
    print(one);
}

}  // namespace

int tms7sim_main(const std::vector<std::string>& args) {
    SimOptions options;
    std::string error;
    if (!parse_sim_options(args, options, error)) {
        print(sim_usage_error(error));
        return 2;
    }
    if (options.help || options.version) {
        std::string text = options.help ? sim_usage() : sim_version_line();
        std::fwrite(text.data(), 1, text.size(), stdout);
        // The flush brings a failed write to light while the exit code can still report it.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // The path "-" stands for standard input.
    bool image_from_input = false;
    for (const std::string& path : options.images) image_from_input = image_from_input || path == "-";
    if (options.acia && image_from_input) {
        print_error("standard input cannot be both an image and the serial port's input");
        return 2;
    }
    // Standard input can be consumed once, so its readers are counted. An image of "-" with
    // --symbols=- gives 2 and is refused. The images count as one reader however many of them are
    // "-".
    int input_readers = (image_from_input ? 1 : 0) + (options.acia ? 1 : 0) + (options.debug_info_path == "-" ? 1 : 0) +
                        (options.symbols_path == "-" ? 1 : 0);
    if (input_readers > 1) {
        print_error("standard input can feed only one of the images, --debug-info, --symbols and the serial port");
        return 2;
    }
    // A run from reset refuses a binary that would start from a vector of
    // garbage; a called routine needs no vector.
    ImageLoad load{options.images, std::nullopt, options.origin,
                   options.call ? ImageLoad::Doubt::ignore : ImageLoad::Doubt::refuse,
                   " (or --call=ADDR to run one routine)"};
    auto image = std::make_unique<Image>();
    Diagnostics loading;
    bool loaded = load_image(load, *image, loading);
    print(loading);
    if (!loaded) return 2;
    // Names are resolved against the loaded image and its debug information.
    ProgramNames names;
    Diagnostics naming;
    // Resolving needs the loaded names, so it is skipped when loading fails. The messages are
    // printed in either case, because warnings and notes can accompany success.
    bool named = load_program_names(options, *image, names, naming) && resolve_option_names(options, names, naming);
    print(naming);
    if (!named) return 2;
    FileTraceSink trace;
    // Opened only after the names are resolved, so a mistyped name ends the program before the
    // trace file is touched.
    if (options.trace && !trace.open(options.trace_path, error)) {
        print_error("cannot write the trace " + printable_name(options.trace_path) + ": " + error);
        return 2;
    }
    StdioHost host;
    // The sink is passed even when no trace was opened; simulate uses it only if options.trace is
    // set.
    SimulationResult result = simulate(options, *image, host, &trace, &names);
    // Done before anything is reported, so a failure to deliver the program's output can still
    // change the exit code.
    bool output_ok = host.flush();
    std::string reason;
    // Closing can fail even after a run that wrote without error; the code becomes 2 even if the
    // run had given 1.
    if (options.trace && !trace.close(reason)) {
        result.diagnostics.error("cannot write the trace " + printable_name(options.trace_path) + ": " + reason);
        result.exit_code = 2;
    }
    if (!output_ok || !host.output_error().empty()) {
        result.diagnostics.error("cannot write standard output: " + host.output_error());
        result.exit_code = 2;
    }
    // Empty when simulate refused the setup, since there was no run to sum up.
    if (!result.summary.empty()) result.diagnostics.report(result.summary);
    print(result.diagnostics);
    return result.exit_code;
}

}  // namespace tms7::sim
