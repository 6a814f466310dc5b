// Test helpers for the disassembler: the whole round trip in memory
// (disassemble, assemble, link) and a comparison of images that names the
// first address where they differ.
#pragma once

#include <string>

#include "dis/disassembler.h"
#include "image/image.h"
#include "link/link.h"
#include "support/assembly_run.h"

namespace tms7::testing {

// A small absolute program: code, a call, a text table and its reset vector.
inline constexpr const char* DEMO_PROGRAM =
    "        NAME    DEMO\n"
    "        ORG     0F800H\n"
    "START   MOVD    %TABLE,R5\n"   // F800
    "LOOP    LDA     *R5\n"         // F804
    "        JZ      START\n"       // F806
    "        CALL    @SEND\n"       // F808
    "        INC     R5\n"          // F80B
    "        JMP     LOOP\n"        // F80D
    "SEND    MOVP    A,P8\n"        // F80F
    "        RETS\n"                // F811
    "TABLE   TEXT    'HELLO'\n"     // F812
    "        BYTE    0\n"
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

struct RoundTrip {
    DisResult dis;
    AssemblyRun assembly;
    Image linked;
    std::string failure;  // empty when the image came back byte for byte
};

// "" when equal, else where they differ first.
inline std::string image_difference(const Image& expected, const Image& actual) {
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
        if (expected.has(a) != actual.has(a)) {
            return "address " + std::to_string(a) + (expected.has(a) ? " is missing" : " is extra");
        }
        if (expected.has(a) && expected.bytes[a] != actual.bytes[a]) {
            return "address " + std::to_string(a) + " holds " + std::to_string(actual.bytes[a]) + " instead of " +
                   std::to_string(expected.bytes[a]);
        }
    }
    return {};
}

// The linker's image of one object file, or the linker's first message.
inline bool link_object(const std::string& name, const std::string& object, Image& image, std::string& error,
                        const std::vector<Placement>& placements = {}) {
    Link link;
    link.inputs.push_back(LinkInput{name, object});
    read_objects(link);
    if (!link.diagnostics.has_errors()) select_modules(link);
    if (!link.diagnostics.has_errors()) collect_segments(link);
    if (!link.diagnostics.has_errors()) {
        place_segments(link, placements);
        resolve_symbols(link);
    }
    if (!link.diagnostics.has_errors()) relocate(link);
    if (!link.diagnostics.has_errors()) find_start_address(link);
    for (const Diagnostic& m : link.diagnostics.messages) {
        if (m.is_error()) {
            error = m.text;
            return false;
        }
    }
    image = link.image;
    return true;
}

// tms7dis -> tms7asm -> tms7link for `image`.
inline RoundTrip round_trip(const Image& image, DisRequest request) {
    RoundTrip rt;
    if (request.image_name.empty()) request.image_name = "rom.bin";
    if (request.source_name.empty()) request.source_name = "ROM.zsx";
    rt.dis = disassemble(image, request);
    rt.assembly = assemble({{"ROM.zsx", rt.dis.source}}, "ROM");
    if (rt.assembly.exit_code != 0) {
        rt.failure = "assembly failed:\n" + rt.assembly.console;
        return rt;
    }
    std::string error;
    if (!link_object("ROM.r12", rt.assembly.file("ROM.r12"), rt.linked, error)) {
        rt.failure = "link failed: " + error;
        return rt;
    }
    rt.failure = image_difference(image, rt.linked);
    return rt;
}

// An image of `bytes` from `origin`.
inline Image image_of(const std::string& bytes, std::uint16_t origin) {
    Image image;
    for (std::size_t i = 0; i < bytes.size() && origin + i < IMAGE_SIZE; ++i) {
        image.set(static_cast<std::uint16_t>(origin + i), static_cast<std::uint8_t>(bytes[i]));
    }
    return image;
}

}  // namespace tms7::testing
