// The toolchain's version, shown by every tool's --version. The build sets
// TMS7_VERSION from the project's version.
#pragma once

#include <string_view>

#ifndef TMS7_VERSION
#define TMS7_VERSION "0.0.0"
#endif

namespace tms7 {

inline constexpr std::string_view TOOLCHAIN_VERSION = TMS7_VERSION;

}  // namespace tms7
