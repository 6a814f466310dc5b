// Stub: replaced by the real-constant conversion.
#include "scanner/real_constant.h"
#include "assembler.h"
#include "scanner/scanner.h"
namespace tms7 {
RealConversion convert_real_constant(std::string_view) { return RealConversion{0, 1, -1}; }
void scan_real_constant(Assembler& as) { take_char(as); as.token.token_class = TK_NUMBER; as.token.token_value = 0; }
}  // namespace tms7
