// Run-time error reports and the process-exit path.
//
// Owns the shape of a report on standard error, the message lines of the input and output
// errors, and exit_run. Every failure that the program does not return to the dialogue ends
// the run the same way: report_runtime_error writes the report, then leaves through the
// process-exit path with status 1, so that end_of_run still hands buffered file output to its
// files. Only the closing done by end_of_run writes a report without ending the run. Called by
// every part of recio and by the program's entry for arithmetic faults.
#pragma once

#include <string_view>

namespace recio {

enum class StatementKind { close, write, open, read, math, none };

// Error numbers of the input and output reports (shown with the prefix "F").
namespace error_number {
inline constexpr int invalid_layout = 6099;
inline constexpr int repeat_count_too_large = 6100;
inline constexpr int repeat_count_not_integer = 6101;
inline constexpr int value_beyond_double = 6102;
inline constexpr int not_a_number = 6103;
inline constexpr int value_beyond_float = 6104;
inline constexpr int line_too_long = 6407;
inline constexpr int invalid_file_name = 6412;
inline constexpr int file_connected_elsewhere = 6413;
inline constexpr int access_denied = 6414;
inline constexpr int file_exists = 6415;
inline constexpr int file_not_found = 6416;
inline constexpr int too_many_open_files = 6417;
inline constexpr int unit_table_full = 6418;
inline constexpr int open_failed = 6419;
inline constexpr int write_access_denied = 6421;
inline constexpr int disk_full = 6422;
inline constexpr int write_failed = 6423;
inline constexpr int request_failed = 6500;
inline constexpr int end_of_file = 6501;
inline constexpr int repeat_count_zero = 6502;
inline constexpr int repeat_count_twice = 6503;
inline constexpr int text_where_real_expected = 6504;
inline constexpr int no_memory = 6700;
} // namespace error_number

// Writes the report on standard error and nothing more. The unit name shows at most 259
// characters, each control character (below 32, or 127) as "^" and a letter: ^J, ^[, ^?.
void write_runtime_error_report(int number, StatementKind kind, std::string_view unit_name,
                                std::string_view message);

// Writes the report and ends the process with status 1 through the exit path.
[[noreturn]] void report_runtime_error(int number, StatementKind kind, std::string_view unit_name,
                                       std::string_view message);

// The same two with this program's own message line for an "F" number.
void write_io_error_report(int number, StatementKind kind, std::string_view unit_name);
[[noreturn]] void report_io_error(int number, StatementKind kind, std::string_view unit_name);
std::string_view io_error_message(int number);

// Run before every report is written. The start of the run sets it to hand the held console
// output over, so that standard output and standard error keep their order.
using BeforeReportStep = void (*)();
void set_before_report_step(BeforeReportStep step);

// The process-exit path: std::exit, which runs the registered end_of_run. Called again while
// the exit path runs (a failure met by end_of_run), it ends the process at once with the
// status given, since the exit path must not be entered twice.
[[noreturn]] void exit_run(int status);

} // namespace recio
