/*
 * Turns floating-point fault sub-codes and math-function error kinds into worded M reports, which
 * end the run through report_runtime_error. A fault takes its number and word from a table. A math
 * error's number is 6200 plus its kind, and pow and fmod are shown as their operators. Underflow
 * and partial loss are let through.
 */
#include "recio/run/arithmetic_reports.hpp"

#include "recio/run/runtime_error.hpp"

#include <array>
#include <cstddef>
#include <cstdio>

namespace recio {
namespace {

struct FloatTrapWord {
  int sub_code;
  std::string_view word;
  int number;
};

// Each number is 6100 plus the sub-code's low seven bits, which is also what float_fault_handler
// computes for a code missing here.
constexpr std::array float_fault_words{
    FloatTrapWord{0x81, "invalid", 6101},         FloatTrapWord{0x82, "denormal", 6102},
    FloatTrapWord{0x83, "divide by zero", 6103},  FloatTrapWord{0x84, "overflow", 6104},
    FloatTrapWord{0x85, "underflow", 6105},       FloatTrapWord{0x86, "inexact", 6106},
    FloatTrapWord{0x88, "square root", 6108},     FloatTrapWord{0x8A, "stack overflow", 6110},
    FloatTrapWord{0x8B, "stack underflow", 6111},
};

constexpr std::array<std::string_view, 6> math_error_words{"DOMAIN",    "SING",  "OVERFLOW",
                                                           "UNDERFLOW", "TLOSS", "PLOSS"};

constexpr int underflow_kind = 4;
constexpr int partial_loss_kind = 6;

// The recorded fault: the math message and number.
[[noreturn]] void report_math_error(int number, std::string_view message) {
  report_runtime_error(number, StatementKind::math, "", message);
}

std::string_view display_name(std::string_view function_name) {
  if (function_name == "pow") {
    return "**";
  }
  if (function_name == "fmod") {
    return "mod";
  }
  return function_name;
}

} // namespace

void float_fault_handler(int sub_code) {
  std::array<char, 64> message{};
  // A code absent from the table still gets a number: 0x87 gives 6107, worded unknown.
  int number = 6100 + (sub_code & 0x7F);
  std::string_view word = "unknown";
  for (const auto &entry : float_fault_words) {
    if (entry.sub_code == sub_code) {
      word = entry.word;
      number = entry.number;
    }
  }
  std::snprintf(message.data(), message.size(), "floating-point error: %.*s",
                static_cast<int>(word.size()), word.data());
  report_math_error(number, message.data());
}

bool math_error_handler(int kind, std::string_view function_name) {
  if (kind == underflow_kind || kind == partial_loss_kind) {
    return true;
  }
  // report_math_function_error never returns, so no value follows.
  report_math_function_error(kind, function_name);
}

void report_math_function_error(int kind, std::string_view function_name) {
  std::array<char, 64> message{};
  std::string_view word = "unknown";
  // Out-of-range kinds such as 0 or 7 keep the word unknown, and the number is still 6200 plus the
  // kind.
  if (kind >= 1 && kind <= static_cast<int>(math_error_words.size())) {
    word = math_error_words[static_cast<std::size_t>(kind - 1)];
  }
  // So pow with kind 1 reads "**: DOMAIN error" as M6201.
  const std::string_view name = display_name(function_name);
  std::snprintf(message.data(), message.size(), "%.*s: %.*s error", static_cast<int>(name.size()),
                name.data(), static_cast<int>(word.size()), word.data());
  report_math_error(6200 + kind, message.data());
}

} // namespace recio
