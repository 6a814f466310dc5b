// Stub: replaced by source input.
#include "source/source_files.h"
#include "assembler.h"
namespace tms7 {
int open_file_with_default(Assembler&, OpenFile&, const std::string&, const char*, FileMode, bool, bool& c) { c = false; return 2; }
const std::string& file_name_of(const OpenFile& file) { return file.name; }
// Supplies no line: it only raises source_ended, so a caller that loops until that flag stops at
// its first read.
void read_next_line(Assembler& as) { as.driver.source_ended = true; }
void read_source_line(Assembler&, OpenFile&) {}
}  // namespace tms7
