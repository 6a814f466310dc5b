// Tracing: which bytes of a ROM image are code. From the reset and interrupt
// vectors, the vectors of the TRAPs met and the user's entry points, the flow
// of every instruction is followed; whatever is not reached is data.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "common/numbers.h"
#include "image/image.h"

namespace tms7 {

using AddressSet = std::bitset<IMAGE_SIZE>;

struct TraceRequest {
    std::vector<std::uint16_t> entries;    // more places where code starts
    std::vector<AddressRange> data;        // bytes that are data whatever the flow says
};

// An indirect branch the tracer cannot follow.
struct IndirectBranch {
    std::uint16_t address;
    bool call;
};

// A vector word the program uses: the reset and interrupt vectors inside the
// image, and the vectors of the TRAPs met in code.
struct VectorUse {
    std::uint16_t address;
    std::uint16_t target;
    int trap_number;
};

struct Trace {
    AddressSet start;         // first byte of a traced instruction
    AddressSet code;          // every byte of a traced instruction
    AddressSet reserved;      // data by request, and the vectors in use
    AddressSet refused;       // reached by the flow, but no instruction can start there
    AddressSet code_label;    // jumped to, called, or named by a vector or an entry
    AddressSet data_label;    // addressed as data by a traced instruction
    std::vector<VectorUse> vectors;
    std::vector<std::uint16_t> entry_points;  // where tracing started, in order
    std::vector<IndirectBranch> indirect;     // in address order
};

Trace trace_program(const Image& image, const TraceRequest& request);

}  // namespace tms7
