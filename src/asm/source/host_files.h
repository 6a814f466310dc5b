// What the run learns about its files on the host, for the `--` options:
// where each file was found, the folders searched for include files, and the
// make rule naming the files read.
#pragma once

#include <string>
#include <vector>

#include "source/source_files.h"

namespace tms7 {

// Records where the host found a file just opened (not the console, not the
// null device): its host path, and for an input its place among the files read.
void note_opened_file(Assembler& as, OpenFile& file, FileMode mode);

// Opens the include file `name`: by its own name (with "zsx", then "s12"),
// then, unless the name is absolute, in each include folder in order. The
// file keeps the name as written; only its host path tells the folder. When
// every attempt fails, the "Could not open" line names the file by its own
// name with "s12", as without folders. Returns 0 or an error code.
int open_include_file(Assembler& as, OpenFile& file, const std::string& name);

// A make rule: the targets depend on every prerequisite, and each
// prerequisite after the first gets an empty rule of its own, so that a
// deleted include file does not stop make.
std::string dependency_rule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites);

// Writes the rule for the object and list files of this run to the file of
// --deps; a failure ends the run with a message.
void write_dependencies(Assembler& as);

}  // namespace tms7
