// The bytes of run-time error reports on standard error, as the tests expect them.
#pragma once

#include <string>

namespace test_support {

// A report naming a unit: kind is "READ", "WRITE", "OPEN" or "CLOSE", code e.g. "F6501".
std::string unit_report(const std::string &code, const std::string &kind,
                        const std::string &unit_name, const std::string &message);

// The first line of a unit's report, with the CR LF before it and after it.
std::string unit_report_head(const std::string &code, const std::string &kind,
                             const std::string &unit_name);

// A report of arithmetic, e.g. code "M6103" and message "floating-point error: divide by zero".
std::string math_report(const std::string &code, const std::string &message);

} // namespace test_support
