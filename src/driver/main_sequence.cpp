// Stub: replaced by the driver.
#include "driver/driver.h"
#include "assembler.h"
namespace tms7 {
int run_assembler(Platform&) { return 0; }
void run_pass(Assembler&) {}
void setup_files(Assembler&) {}
}  // namespace tms7
