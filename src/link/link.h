// The linker: object modules in, a ROM image and a map out. A straight
// pipeline over plain values, each step a function of the state the steps
// before it built:
//   read      object files into modules (object/object_file.h)
//   select    program modules, and library modules that define a needed public
//   segments  each module's parts of each segment, sizes and alignment
//   place     segments laid out in the --place ranges
//   symbols   publics with their addresses, externals resolved
//   relocate  every code field completed and checked, bytes into the image
//   write     the image file's bytes and the map
//   debug     the linked modules' debug records at their final addresses
// Errors are collected with the file and module they concern; a link with an
// error produces no output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/diagnostics.h"
#include "common/numbers.h"
#include "image/image.h"
#include "object/object_file.h"

namespace tms7 {

// One --place option: these segments one after another from `first`, none
// of them using an address above `last`.
struct Placement {
    std::vector<std::string> segments;
    std::uint32_t first = 0;
    std::uint32_t last = 0xFFFF;
    std::string text;  // as typed, for messages
};

struct LinkOptions {
    std::vector<std::string> objects;
    std::string output;  // empty: the base name of the first program module's file + ".hex"
    std::optional<ImageFormat> format;
    std::vector<Placement> placements;
    std::uint8_t fill = 0xFF;
    std::optional<AddressRange> range;
    std::string map;  // empty: no map (none is made); "-": standard output
    bool debug_info = false;            // write the linked debug file
    std::string debug_file;             // its name; empty: the image's base name + .dbg
    std::vector<std::string> debug_dirs;  // folders searched for .d12 files not beside their objects
    bool help = false;
    bool version = false;
};

// An object file as given on the command line, with its bytes.
struct LinkInput {
    std::string path;
    std::string bytes;
};

// A module taken into the link.
struct LinkedModule {
    std::size_t input = 0;  // index of its file
    std::size_t index = 0;  // of the module within the file
    std::string reason;     // library modules: the public that pulled it in, and who needed it
    std::array<int, 256> part_of_segment;  // the module's segment number -> index into parts, or -1
    std::array<int, 256> public_of_external;  // external number -> index into publics, or -1
    LinkedModule() {
        part_of_segment.fill(-1);
        public_of_external.fill(-1);
    }
};

// One module's piece of a segment.
struct SegmentPart {
    std::size_t module = 0;  // index into linked modules
    std::uint8_t number = 0; // the segment's number in that module
    std::uint64_t size = 0;  // the highest location the module reaches in it
    std::uint8_t alignment = 0;  // the part starts on a multiple of 2^alignment
    std::uint32_t address = 0;
    std::size_t segment = 0;  // index into segments
};

struct LinkSegment {
    std::string name;
    SegmentType type = SegmentType::rseg;
    std::vector<std::size_t> parts;  // in link order
    std::uint8_t alignment = 0;      // the largest of its parts
    std::uint64_t size = 0;
    std::uint32_t start = 0;         // .SFB.; .SFE. is start + size
    int placement = -1;              // index of its --place option
    bool overflowed = false;         // did not fit its --place range (already reported)
};

struct PublicSymbol {
    std::string name;
    std::size_t module = 0;  // index into linked modules
    std::uint32_t value = 0; // the final value (address for relocatable ones)
    bool relocatable = false;
    std::string types;
};

// Bytes of absolute code a module puts at consecutive addresses (for the map).
struct AbsoluteRun {
    std::size_t module = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct Link {
    std::vector<LinkInput> inputs;
    std::vector<ObjectFile> objects;     // parallel to inputs
    std::vector<LinkedModule> modules;   // in link order
    std::vector<SegmentPart> parts;
    std::vector<LinkSegment> segments;   // in order of first appearance
    std::unordered_map<std::string, std::size_t> segment_index;  // by name
    std::vector<PublicSymbol> publics;
    std::vector<AbsoluteRun> absolute_runs;
    Image image;
    std::optional<std::size_t> start_module;  // whose END gave the start address
    Diagnostics diagnostics;

    const ObjectModule& module(std::size_t m) const { return objects[modules[m].input].modules[modules[m].index]; }
    const std::string& name_of(std::size_t m) const { return module(m).header.name; }
    // The module's name and file for messages: "module NAME (FILE)".
    std::string describe(std::size_t m) const;
    int find_segment(const std::string& name) const;
};

// "RSEG", "STACK", "COMMON".
const char* segment_type_name(SegmentType type);

// The steps, in order. Each reports what goes wrong into link.diagnostics.
void read_objects(Link& link);
void select_modules(Link& link);
void collect_segments(Link& link);
void place_segments(Link& link, const std::vector<Placement>& placements);
void resolve_symbols(Link& link);
void relocate(Link& link);
void find_start_address(Link& link);

// The map text (plain columns) of a finished link.
std::string write_map(const Link& link, const LinkOptions& options);

// The image file's bytes in `format`: binary from the lowest to the highest
// used address or exactly options.range, gaps filled with options.fill.
std::string image_file_bytes(Link& link, const LinkOptions& options, ImageFormat format);

// The linked debug file's text (options.debug_info): the .d12 file of every
// object that gives a linked module is read (beside the object, else in
// options.debug_dirs) and its records relocated. A module whose record is
// missing, stale or damaged is linked without lines, with a warning. Runs
// after the map is made: its warnings are not the map's.
std::string link_debug_text(Link& link, const LinkOptions& options);

// Where a linked debug file goes: options.debug_file, or the image's name
// with .dbg.
std::string debug_output_name(const LinkOptions& options, const std::string& image_output);

// The whole pipeline over inputs already read. `image` is filled only when
// no error was found, `map` only then and when options.map asks for one,
// `debug` only then and when options.debug_info asks for it.
struct LinkResult {
    Diagnostics diagnostics;
    std::string image;
    std::string map;
    ImageFormat format = ImageFormat::intel_hex;
    std::string output;        // the image's name: options.output or the default
    std::string debug;
    std::string debug_output;  // the debug file's name, when one is asked for
};
LinkResult run_link(std::vector<LinkInput> inputs, const LinkOptions& options);

// Writes the image to `output`, the map (when `map_path` is not empty) and
// the debug file (when result.debug_output is not empty) so that either all
// are replaced or, on failure, none ("-": standard output). False with the
// message in `error`.
bool write_link_outputs(const std::string& output, const std::string& map_path, const LinkResult& result,
                        std::string& error);

// The output name and its format when the options leave them open. The
// default name is the base name of `program_file` (the file of the first
// program module) with ".hex"; without one, of the first object named.
std::string default_output_name(const LinkOptions& options, const std::string& program_file = {});
// The image's name for a link whose modules are selected.
std::string output_name(const Link& link, const LinkOptions& options);
ImageFormat output_format(const LinkOptions& options, const std::string& output);

}  // namespace tms7
