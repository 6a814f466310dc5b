// Statement dispatch by statement class, and the segment and location
// directives ASEG, RSEG, STACK, COMMON, ORG and EVEN.
#pragma once

#include <cstdint>

namespace tms7 {

struct Assembler;

void dispatch_statement(Assembler& as);

// Stores the location counter of the segment being left (with a location record).
void save_segment_counter(Assembler& as);

// The low 16 bits of entry `index` as a signed number when absolute and within
// low..high; otherwise an error for pass 2 and `low`.
int absolute_value_in_range(Assembler& as, int index, int low, int high);

// The next segment or external number from `counter` (0..255); once all are
// given out, an error in the current pass and number 0 (the counter stays).
std::uint16_t next_module_number(Assembler& as, std::uint16_t& counter);

// ASEG: back to the absolute segment.
void aseg_directive(Assembler& as);
// RSEG, STACK, COMMON: declare or re-enter a relocatable segment.
void segment_directive(Assembler& as);
// ORG: set the location counter.
void org_directive(Assembler& as);
// EVEN: make the location counter even.
void even_directive(Assembler& as);

}  // namespace tms7
