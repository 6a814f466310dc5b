// The main sequence: banner, files and options, tables, the module loop with
// two passes per module, the totals and the exit code.
#include <new>
#include <string>

#include "assembler.h"
#include "codegen/debug_record.h"
#include "codegen/object_writer.h"
#include "driver/driver.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "object/format.h"
#include "source/host_files.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

void read_date_time(Assembler& as) {
    DateTime now = as.platform.clock.now();
    as.driver.date_time = {now.seconds, now.minutes, now.hours, now.day, now.month, now.year};
}

// Runs both passes over one module and adds its counts to the run's totals. run_pass flips
// pass_index, so two calls go through 0 and 1 and leave it at 1, ready for the next module.
void assemble_module(Assembler& as) {
    DriverState& d = as.driver;
    // Assigning through the base type resets the module's fields alone; the fields of the run and
    // of the pass in the same object keep their values.
    static_cast<ModuleState&>(d) = ModuleState{};
    d.module_name_symbol = d.default_module_symbol;
    as.object.object_check = 0;
    run_pass(as);
    list_new_page(as);
    if (d.module_count == 0 && !as.listing.list_to_console) list_front_page(as);
    run_pass(as);
    d.module_count += 1;
    if (as.listing.listing_enabled && as.listing.xref_enabled && as.listing.list_this_line) {
        list_symbol_table(as);
    }
    as.listing.subtitle.fill(' ');
    // module_ended comes from the second pass. When the source ended without ENDMOD there is no
    // next module, and the symbols are left in place.
    if (d.module_ended) reset_symbols_for_module(as);
    // Added in 64 bits and then capped, so a sum above 2147483647 stays at that value instead of
    // overflowing.
    std::int64_t total = static_cast<std::int64_t>(d.total_error_count) + d.module_error_count;
    d.total_error_count = total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
    d.total_byte_count += d.pass_states[1].code_byte_count;
}

// Closes an output file; a failed write or close ends the run with a message.
void close_output(OpenFile& file) {
    if (!file.output) return;
    int error = 0;
    bool ok = file.output->close(error);
    // The stream is released before the throw. The cleanup in run_assembler then finds it empty
    // and does not close it a second time.
    file.output.reset();
    if (!ok) {
        throw FatalError(write_failure_message(file, error));
    }
}

// Does the run from banner to exit code. setup_files comes before start_debug_file, and
// initialise_tables before the first module, which needs default_module_symbol.
int main_sequence(Assembler& as) {
    DriverState& d = as.driver;
    Console& console = as.platform.console;
    write_console_text(as, "\n" + std::string(SIGN_ON_BANNER) + "\n" + std::string(SIGN_ON_NOTICE) + "\n\n");
    as.debug.enabled = as.platform.options.debug_info;
    as.debug.places = as.debug.enabled || as.platform.facts != nullptr || as.platform.diagnostic_sink != nullptr;
    facts_start_run(as);
    setup_files(as);
    start_debug_file(as);
    initialise_tables(as);
    read_date_time(as);
    bool any_errors = false;
    // The body runs at least once, so an empty source still gives a module. Errors are collected
    // here because module_error_count is cleared when the next module starts.
    do {
        assemble_module(as);
        any_errors = any_errors || d.module_error_count > 0;
    } while (!d.source_ended);
    emit_object_byte(as, TAG_END_OF_FILE);
    close_output(as.source.object_file);
    // With a single module the summary written at the end of its pass already holds the totals.
    // For more, the sums are put into the fields that list_summary prints.
    if (d.module_count > 1) {
        d.pass_states[1].code_byte_count = d.total_byte_count;
        d.module_error_count = d.total_error_count;
        list_summary(as, true);
    }
    for (auto& pass_files : as.source.source_files) {
        for (auto& file : pass_files) file = OpenFile{};
    }
    close_output(as.source.list_file);
    write_debug_file(as);
    write_dependencies(as);
    console.flush();
    return any_errors ? 2 : 0;
}

}  // namespace

int run_assembler(Platform& platform, std::uint64_t max_expansion_lines) {
    // Declared outside the try block, so that the code after a failure can still reach the open
    // files, or see that the context was not made.
    std::unique_ptr<Assembler> as;
    std::string reason;
    try {
        as = std::make_unique<Assembler>(platform);
        as->macros.max_expansion_lines = max_expansion_lines;
        int code = main_sequence(*as);
        // A console that could not be written gives exit code 2 even when the source had no
        // errors.
        return platform.console.error() != 0 ? 2 : code;
    } catch (const FatalError& e) {
        reason = e.what();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    std::string message = "Fatal error: " + reason + "\n";
    if (as) release_console_text(*as);
    platform.console.write(message);
    if (platform.options.gnu_errors) platform.console.write_error("tms7asm: fatal error: " + reason + "\n");
    if (platform.diagnostic_sink != nullptr) {
        AssemblerDiagnostic d;
        d.kind = AssemblerDiagnostic::Kind::fatal;
        d.pass = as ? as->driver.pass_index : 0;
        d.text = reason;
        platform.diagnostic_sink->receive(d);
    }
    if (as) {
        // Close what was written so far, the listing with the reason; a
        // further failure changes nothing.
        if (as->source.list_file.output && !as->listing.list_to_console) as->source.list_file.output->write(message);
        // A file already closed has no stream and is skipped. Errors of close are ignored here,
        // since the run has already failed.
        for (OpenFile* file : {&as->source.object_file, &as->source.list_file}) {
            if (!file->output) continue;
            int error = 0;
            file->output->close(error);
            file->output.reset();
        }
    }
    platform.console.flush();
    return 2;
}

}  // namespace tms7
