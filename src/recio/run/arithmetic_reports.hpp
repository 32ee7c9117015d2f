// The reports of arithmetic that cannot be carried out: floating-point faults and the errors
// of the math functions.
//
// Owns the words and numbers of the M reports. The program's entry reports the faults the
// statistics return through them; recio itself computes nothing that can fault.
#pragma once

#include <string_view>

namespace recio {

// A floating-point fault with its sub-code (0x81 invalid, 0x83 divide by zero, 0x84 overflow,
// and the other codes of the report table): reports it and ends the run.
[[noreturn]] void float_fault_handler(int sub_code);

// A math-function error of kind 1 (DOMAIN) to 6 (PLOSS) in the named function ("sqrt", "log",
// "exp", "pow"). UNDERFLOW (4) and PLOSS (6) return true: the function's result is used.
// Every other kind is reported and ends the run.
bool math_error_handler(int kind, std::string_view function_name);

// Reports a math-function error of any kind, as math_error_handler does for the kinds that end
// the run, and ends the run.
[[noreturn]] void report_math_function_error(int kind, std::string_view function_name);

} // namespace recio
