// Stub: replaced by the statement dispatcher.
#include "directives/dispatch.h"
#include "directives/directives.h"
#include "assembler.h"
namespace tms7 {
// Defines the statement dispatcher and directive handlers with empty bodies, so calling them
// changes nothing; absolute_value_in_range alone returns a value, its low argument, whatever the
// others are.
void dispatch_statement(Assembler&) {}
void save_segment_counter(Assembler&) {}
int absolute_value_in_range(Assembler&, int, int low, int) { return low; }
void symbol_value_directive(Assembler&) {}
void name_list_directive(Assembler&) {}
void module_start_directive(Assembler&) {}
void module_end_directive(Assembler&) {}
void text_directive(Assembler&) {}
void data_list_directive(Assembler&) {}
void reserve_directive(Assembler&) {}
}  // namespace tms7
