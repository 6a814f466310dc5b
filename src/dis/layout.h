// Layout: the traced image cut into source lines (units) in address order.
// Every byte of the image lands in exactly one unit; every named address
// inside the image is the start of a unit or an EQU of the unit it lies in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dis/names.h"
#include "dis/trace.h"
#include "image/image.h"
#include "isa/decode.h"

namespace tms7 {

enum UnitKind : std::uint8_t {
    UNIT_INSTRUCTION = 0,  // a decoded instruction that re-assembles to its bytes
    UNIT_BYTES,            // BYTE values (data, or an instruction that cannot be written as one)
    UNIT_TEXT,             // TEXT of printable characters
    UNIT_WORD,             // DATA of a vector word
    UNIT_EQU,              // NAME EQU $+offset: a name inside the instruction that follows
};

struct Unit {
    UnitKind kind = UNIT_BYTES;
    std::uint16_t address = 0;     // first byte (UNIT_EQU: the named address)
    std::uint16_t length = 0;      // bytes placed (0 for UNIT_EQU)
    std::uint8_t offset = 0;       // UNIT_EQU: the name's distance from the instruction
    bool named = false;            // the unit defines the name of `address`
    DecodedInstruction ins;        // UNIT_INSTRUCTION
    std::string note;              // UNIT_BYTES: the instruction the bytes would be
    std::uint16_t word = 0;        // UNIT_WORD: the vector's target
};

// The units of every run of the image, in address order. `names` must hold a
// name for every address that gets a label.
std::vector<Unit> lay_out(const Image& image, const Trace& trace, const AddressNames& names);

// Why an instruction is written as bytes; empty when it can be written as is.
std::string reason_for_bytes(const Image& image, const DecodedInstruction& ins);

}  // namespace tms7
