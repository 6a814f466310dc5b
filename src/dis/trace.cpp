// The tracer: a work list of start addresses, each followed instruction by
// instruction until the flow stops (RETS, RETI, JMP, BR, an undefined opcode,
// the end of the image or a byte that must stay data).
#include "dis/trace.h"

#include <algorithm>

#include "isa/decode.h"

namespace tms7 {

namespace {

constexpr int INTERRUPT_VECTORS = 6;  // TRAP 0 (reset) .. TRAP 5

struct Tracer {
    const Image& image;
    Trace& trace;
    std::vector<std::uint32_t> work;

    bool usable(std::uint32_t address) const { return image.has(address) && !trace.reserved[address]; }

    // Takes the vector at `address` into use; false when it does not lie
    // wholly inside the image or is code already.
    bool reserve_vector(std::uint16_t address, int trap_number) {
        std::uint32_t low = address + 1u;
        if (!image.has(address) || !image.has(low)) return false;
        if (trace.code[address] || trace.code[low]) return false;
        for (const VectorUse& v : trace.vectors) {
            if (v.address == address) return false;
        }
        trace.reserved[address] = true;
        trace.reserved[low] = true;
        auto target = static_cast<std::uint16_t>(image.bytes[address] << 8 | image.bytes[low]);
        trace.vectors.push_back({address, target, trap_number});
        return true;
    }

    bool inside_vector(std::uint16_t address) const {
        for (const VectorUse& v : trace.vectors) {
            if (address == v.address || address == v.address + 1u) return true;
        }
        return false;
    }

    // Code starts at a vector's target when there is code to be had. A vector
    // that points at data gets its label all the same; one of an erased ROM
    // (0FFFFH, inside the vectors themselves) names nothing.
    void start_at_vector(const VectorUse& v) {
        if (usable(v.target)) {
            start_at(v.target);
        } else if (image.has(v.target) && !inside_vector(v.target)) {
            trace.code_label[v.target] = true;
        }
    }

    void use_vector(std::uint16_t address, int trap_number) {
        if (reserve_vector(address, trap_number)) start_at_vector(trace.vectors.back());
    }

    void start_at(std::uint16_t address) {
        trace.code_label[address] = true;
        if (std::find(trace.entry_points.begin(), trace.entry_points.end(), address) == trace.entry_points.end()) {
            trace.entry_points.push_back(address);
        }
        work.push_back(address);
    }

    void follow(std::uint16_t target) {
        trace.code_label[target] = true;
        work.push_back(target);
    }

    void note_data_reference(const DecodedInstruction& ins) {
        for (int i = 0; i < ins.operand_count; ++i) {
            const DecodedOperand& op = ins.operands[static_cast<std::size_t>(i)];
            bool address = op.kind == OPK_DIRECT || op.kind == OPK_INDEXED || op.kind == OPK_IMMEDIATE16 ||
                           op.kind == OPK_IMMEDIATE16_B;
            if (!address || ins.has_target) continue;
            if (image.has(op.value)) trace.data_label[op.value] = true;
        }
    }

    void successors(const DecodedInstruction& ins) {
        std::uint32_t next = ins.address + ins.length;
        bool falls_through = next < IMAGE_SIZE;
        switch (ins.flow) {
        case FLOW_BRANCH:
            if (!ins.target_wraps) follow(ins.target);
            break;
        case FLOW_JUMP:
            if (!ins.target_wraps) follow(ins.target);
            falls_through = false;
            break;
        case FLOW_CALL: follow(ins.target); break;
        case FLOW_TRAP: use_vector(ins.vector, ins.operands[0].value); break;
        case FLOW_RETURN: falls_through = false; break;
        case FLOW_INDIRECT_JUMP:
            trace.indirect.push_back({ins.address, false});
            falls_through = false;
            break;
        case FLOW_INDIRECT_CALL: trace.indirect.push_back({ins.address, true}); break;
        default: break;
        }
        if (falls_through) work.push_back(next);
    }

    // Decodes at `address`; false when no complete instruction of usable
    // bytes starts there.
    bool step(std::uint32_t address) {
        if (!usable(address) || trace.start[address]) return false;
        std::uint8_t bytes[4];
        std::size_t available = 0;
        while (available < 4 && usable(address + available)) {
            bytes[available] = image.bytes[address + available];
            ++available;
        }
        DecodedInstruction ins = decode_instruction(bytes, available, static_cast<std::uint16_t>(address));
        if (!ins.defined) {
            trace.refused[address] = true;
            return false;
        }
        trace.start[address] = true;
        for (std::uint32_t i = 0; i < ins.length; ++i) trace.code[address + i] = true;
        note_data_reference(ins);
        successors(ins);
        return true;
    }

    void run() {
        while (!work.empty()) {
            std::uint32_t address = work.back();
            work.pop_back();
            step(address);
        }
    }
};

}  // namespace

Trace trace_program(const Image& image, const TraceRequest& request) {
    Trace trace;
    for (const AddressRange& range : request.data) {
        for (std::uint32_t a = range.first; a <= range.last; ++a) trace.reserved[a] = true;
    }
    Tracer tracer{image, trace, {}};
    for (int n = 0; n < INTERRUPT_VECTORS; ++n) tracer.reserve_vector(static_cast<std::uint16_t>(0xFFFE - 2 * n), n);
    std::vector<VectorUse> interrupts = trace.vectors;
    for (const VectorUse& v : interrupts) tracer.start_at_vector(v);
    for (std::uint16_t entry : request.entries) tracer.start_at(entry);
    tracer.run();
    std::sort(trace.indirect.begin(), trace.indirect.end(),
              [](const IndirectBranch& a, const IndirectBranch& b) { return a.address < b.address; });
    return trace;
}

}  // namespace tms7
