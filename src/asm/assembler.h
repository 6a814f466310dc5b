// The assembly context: every piece of state of one run, one member per
// concern. Operations are free functions that take the context first.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "codegen/debug_record.h"
#include "codegen/encoder.h"
#include "codegen/object_writer.h"
#include "directives/location.h"
#include "driver/driver.h"
#include "expr/expression.h"
#include "facts/facts_record.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "platform/platform.h"
#include "scanner/token.h"
#include "source/macros.h"
#include "source/source_files.h"
#include "symbols/symbol_entry.h"

namespace tms7 {

struct Assembler {
    explicit Assembler(Platform& p) : platform(p) {}
    Platform& platform;
    DriverState driver;
    SourceState source;
    TokenState token;
    SymbolState symbols;
    ExprState expr;
    LocationState location;
    OperandState operands;
    ObjectState object;
    ListingState listing;
    DiagnosticsState diagnostics;
    MacroState macros;
    DebugRecordState debug;
    FactsRecordState facts_record;

    PassState& pass() { return driver.pass_states[driver.pass_index]; }
    const PassState& pass() const { return driver.pass_states[driver.pass_index]; }
};

// A condition that ends the run at once (a full table, memory, a failed write):
// the program closes its files, prints the message and exits with code 2.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tms7
