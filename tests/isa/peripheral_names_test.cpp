// The parts and peripheral-register names the instruction set knows, against
// the simulator's own table of parts and the registers it models on chip.
#include <gtest/gtest.h>

#include <string>

#include "isa/peripheral_names.h"
#include "sim/chip.h"
#include "sim/peripherals.h"

namespace tms7 {
namespace {

// The same parts, each with the same register file and peripheral layout, and
// every named register is one the simulated part has on chip.
TEST(PeripheralNames, PartsAgreeWithTheSimulator) {
    std::string names;
    for (const ChipRegisters& chip : chip_register_files()) {
        if (!names.empty()) names += ", ";
        names += chip.name;
        const sim::ChipInfo* info = sim::find_chip(chip.name);
        ASSERT_NE(info, nullptr) << chip.name;
        EXPECT_EQ(chip.register_file_size, info->register_file_size) << chip.name;
        EXPECT_EQ(static_cast<int>(chip.peripheral_file), static_cast<int>(info->layout)) << chip.name;
        auto roles = sim::peripheral_roles(*info, sim::MemoryMode::single_chip);
        for (const PeripheralRegister& r : peripheral_registers(chip.peripheral_file)) {
            EXPECT_NE(roles[r.number], sim::PR_EXTERNAL) << chip.name << " P" << int(r.number);
        }
    }
    EXPECT_EQ(names, sim::chip_names());
    EXPECT_EQ(&default_chip_registers(), find_chip_registers(sim::default_chip().name));
}

// The default part's names are those the disassembler writes, and a name
// finds its number in any case.
TEST(PeripheralNames, NamesAndNumbersBothWays) {
    for (int n = 0; n < 256; ++n) {
        const PeripheralRegister* r = find_peripheral_register(PeripheralFile::tms7000, static_cast<std::uint8_t>(n));
        EXPECT_EQ(r ? r->names[0] : std::string_view(), peripheral_register_name(static_cast<std::uint8_t>(n))) << n;
    }
    struct Case {
        PeripheralFile file;
        const char* name;
        int number;  // -1: none
    };
    const Case cases[] = {
        {PeripheralFile::tms7000, "iocnt0", 0},  {PeripheralFile::tms7000, "IOCNT1", -1},
        {PeripheralFile::tms7001, "IOCNT1", 16}, {PeripheralFile::tms7001, "SSTAT", 17},
        {PeripheralFile::tms70cx2, "IOCNT1", 2}, {PeripheralFile::tms70cx2, "TXBUF", 26},
        {PeripheralFile::tms70c46, "", -1},
    };
    for (const Case& c : cases) {
        const PeripheralRegister* r = find_peripheral_register(c.file, std::string_view(c.name));
        EXPECT_EQ(r ? r->number : -1, c.number) << c.name;
    }
    EXPECT_EQ(find_chip_registers("tms70c02")->peripheral_file, PeripheralFile::tms70cx2);
    EXPECT_EQ(find_chip_registers("TMS9900"), nullptr);
}

}  // namespace
}  // namespace tms7
