/*
 * Builds the exact texts run-time error reports are expected to write, every line framed by CR LF:
 * a head naming code, kind and unit, optionally followed by a dash-led message line, or a MATH
 * report.
 */
#include "support/report_texts.hpp"

namespace test_support {

std::string unit_report_head(const std::string &code, const std::string &kind,
                             const std::string &unit_name) {
  return "\r\nrun-time error " + code + ": " + kind + "(" + unit_name + ")\r\n";
}

std::string unit_report(const std::string &code, const std::string &kind,
                        const std::string &unit_name, const std::string &message) {
  return unit_report_head(code, kind, unit_name) + "- " + message + "\r\n";
}

std::string math_report(const std::string &code, const std::string &message) {
  return "\r\nrun-time error " + code + ": MATH\r\n- " + message + "\r\n";
}

} // namespace test_support
