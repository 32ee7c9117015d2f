// Test support: names the fault a computation of the statistics raised, whether it is
// evaluate_record, which returns its fault, or one of the routines within, whose checked
// operations throw it to evaluate_record.
#pragma once

#include "stats/checked_math.hpp"
#include "stats/fault.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace stats::fault_trap {

// "invalid", "divide_by_zero" or "overflow" for a floating-point fault, "<kind> <function>",
// e.g. "domain sqrt", for a math-library error.
inline std::string describe(FloatFault fault) {
  switch (fault) {
  case FloatFault::invalid:
    return "invalid";
  case FloatFault::divide_by_zero:
    return "divide_by_zero";
  case FloatFault::overflow:
    return "overflow";
  }
  return "float fault " + std::to_string(static_cast<int>(fault));
}

inline std::string describe(const MathError &error) {
  switch (error.kind) {
  case MathErrorKind::domain:
    return std::string("domain ") + error.function_name;
  case MathErrorKind::singularity:
    return std::string("singularity ") + error.function_name;
  case MathErrorKind::overflow:
    return std::string("overflow ") + error.function_name;
  }
  return "math error " + std::to_string(static_cast<int>(error.kind));
}

inline std::string describe(const Fault &fault) {
  return std::visit([](const auto &what) { return describe(what); }, fault);
}

// Runs the computation and names the fault it raised, or "none" when it completed.
template <typename Computation> std::string fault_raised_by(Computation &&computation) {
  try {
    if constexpr (std::is_same_v<decltype(computation()), std::optional<Fault>>) {
      const std::optional<Fault> fault = computation();
      return fault ? describe(*fault) : "none";
    } else {
      computation();
    }
  } catch (const FaultRaised &raised) {
    return describe(raised.fault);
  }
  return "none";
}

} // namespace stats::fault_trap
