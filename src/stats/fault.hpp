// Arithmetic the statistics could not carry out for a record: a floating-point fault or an error
// of a math-library function.
//
// Owns Fault, the value evaluate_record returns in place of results. A plain type: the caller
// decides what a fault means (the dialogue reports it and ends the run, the evaluation ahead
// discards it, the command line writes its message for the row).
#pragma once

#include <variant>

namespace stats {

// Floating-point exceptions, numbered by the sub-codes that the run-time reports.
enum class FloatFault : int { invalid = 0x81, divide_by_zero = 0x83, overflow = 0x84 };

// Error kinds of a math-library function that the statistics meet, numbered as the run-time
// reports them. (An underflow is no fault: its result, 0, is used.)
enum class MathErrorKind : int { domain = 1, singularity = 2, overflow = 3 };

struct MathError {
  MathErrorKind kind;
  const char *function_name; // the library's name: "sqrt", "log", "exp" or "pow"
};

using Fault = std::variant<FloatFault, MathError>;

} // namespace stats
