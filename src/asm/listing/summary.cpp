// The listing's front page (a box naming the assembler, the run's date and
// time, the files and the options) and the summaries after each pass and
// after a source of several modules.
#include <array>
#include <string>
#include <string_view>

#include "assembler.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "scanner/scanner.h"
#include "source/source_files.h"

namespace tms7 {

using listing_text::append_field;
using listing_text::append_repeat;
using listing_text::append_right;

namespace {

constexpr int PAGE_WIDTH = 80;
constexpr std::size_t NAME_FIELD = 58;

constexpr std::array<std::string_view, 12> month_names = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

std::string lower_name(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(ascii_lower(static_cast<std::uint8_t>(c)));
    return lower;
}

// Two digits with a leading zero.
void append_two_digits(std::string& out, int v) {
    int n = v < 0 ? 0 : v % 100;
    out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}

// "dd/Mon/yy  hh:mm:ss" from the date and time read at start.
void append_date_time(const DriverState& d, std::string& out) {
    const auto& t = d.date_time;  // seconds, minutes, hours, day, month, year
    append_two_digits(out, t[3]);
    out += '/';
    out += (t[4] >= 1 && t[4] <= 12) ? month_names[static_cast<std::size_t>(t[4] - 1)] : std::string_view("???");
    out += '/';
    append_two_digits(out, t[5]);
    out += "  ";
    append_two_digits(out, t[2]);
    out += ':';
    append_two_digits(out, t[1]);
    out += ':';
    append_two_digits(out, t[0]);
}

// One line of the box: "#", `inner` cut or padded to 78 columns, "#".
void append_box_line(std::string& out, std::string_view inner) {
    out += '#';
    append_field(out, inner, PAGE_WIDTH - 2);
    out += "#\n";
}

void append_name_line(std::string& out, std::string_view label, const std::string& value) {
    std::string inner(label);
    append_field(inner, value, NAME_FIELD);
    append_box_line(out, inner);
}

// The summary block after pass 2, or the grand total when `final`.
void append_pass_2_summary(const Assembler& as, bool final, std::string& out) {
    const DriverState& d = as.driver;
    const PassState& ps = d.pass_states[1];
    const SymbolEntry* module = d.module_name_symbol;
    int name_length = module ? module->name_length : 0;
    int w = ps.lstfor > 0 ? as.listing.tab_opcode : 8;
    int pad = 7 * (ps.lstwid > 0 ? 1 : 0) - (name_length + 3) / 2 + w + 3;
    if (pad < 2) pad = 2;
    out += "    Errors:  ";
    if (d.module_error_count == 0) {
        out += "None    ";
    } else {
        write_decimal_8(out, static_cast<std::uint32_t>(d.module_error_count));
    }
    if (!final) {
        append_repeat(out, ' ', pad - 1);
        append_repeat(out, '#', name_length + 4);
    }
    out += "\n    Bytes:   ";
    write_decimal_8(out, ps.code_byte_count);
    if (!final) {
        append_repeat(out, ' ', pad - 1);
        out += "# ";
        if (module) write_symbol_name(out, as, *module);
        out += " #";
    }
    out += '\n';
    if (final) {
        out += "    Modules: " + std::to_string(d.module_count);
        return;
    }
    out += "    CRC:     ";
    write_hex_word(out, as.object.object_check);
    append_repeat(out, ' ', pad + 3);
    append_repeat(out, '#', name_length + 4);
}

}  // namespace

void write_decimal_8(std::string& out, std::uint32_t v) {
    std::string digits = std::to_string(v);
    out += digits;
    if (digits.size() < 8) out.append(8 - digits.size(), ' ');
}

void list_front_page(Assembler& as) {
    const SourceState& s = as.source;
    std::string out;
    std::string stars(PAGE_WIDTH, '#');
    out += stars + "\n";
    append_box_line(out, "");
    std::string banner(SIGN_ON_BANNER);
    banner.append(14, ' ');
    append_date_time(as.driver, banner);
    append_box_line(out, banner);
    append_box_line(out, "");
    append_name_line(out, "       Source   =   ", lower_name(file_name_of(s.source_files[0][0])));
    append_name_line(out, "       List     =   ", lower_name(file_name_of(s.list_file)));
    append_name_line(out, "       Object   =   ", lower_name(file_name_of(s.object_file)));
    append_name_line(out, "       Options  =   ", as.listing.options_text);
    append_box_line(out, "");
    std::string notice;
    append_right(notice, SIGN_ON_NOTICE, PAGE_WIDTH - 2);
    append_box_line(out, notice);
    out += stars + "\n\n\n";
    list_write(as, out);
    list_advance(as, 12);
}

void list_summary(Assembler& as, bool final) {
    const DriverState& d = as.driver;
    if (d.module_error_count <= 0 && d.pass_index != 1) return;
    list_advance(as, 1);
    if (d.pass_index == 1) list_advance(as, 2);
    std::string block;
    if (d.pass_index == 1) {
        append_pass_2_summary(as, final, block);
    } else {
        block = "    End of pass 1";
    }
    if (as.listing.list_to_console && !as.listing.listing_enabled) {
        // No listing: the list file is only the console, and the summary is
        // console text that --quiet holds back.
        write_console_text(as, "\n" + block + "\n");
        list_advance(as, 1);
        return;
    }
    list_write(as, "\n" + block);
    list_end_line(as);
    if (as.listing.listing_enabled) list_end_line(as);
    if (!as.listing.list_to_console) write_console_text(as, "\n" + block + "\n");
}

}  // namespace tms7
