/*
 * Holds one constant entry for each command-line option and hands the entries out as a span. The
 * option parser registers each entry with CLI11 by its kind, and `long_name` gives the key under
 * which the parser files its text and whether it was given. Each entry's mode bits say which of
 * the table, plan and cohort modes take it. The order of the entries is the order --help shows
 * them. Two entries with the same long name would share one slot of the given options.
 */
#include "cli/options/option_table.hpp"

#include <array>

namespace cli {
namespace {

using enum OptionKind;

// `std::to_array` takes its size from the list, so adding an entry changes no count. The default
// text is only for --help: the registration passes it to CLI11 nowhere. `--observed` belongs to
// the table only, but `--expected` belongs to both the table and the plan, since the plan reads it
// as its list of E. The entries marked `no_mode` are the ones that choose a mode, plus --help and
// --version.
constexpr auto options = std::to_array<OptionEntry>({
    {"--table", "DATA...", "read the records of each DATA file (\"-\" for standard input)", no_mode,
     "", values, ""},
    {"--observed", "COL", "the columns of O and E, by header name or number", table_mode, "", value,
     ""},
    {"--expected", "COL", "the columns of O and E, by header name or number", both_modes, "", value,
     ""},
    {"--delimiter", ",|;|tab|space", "the field separator", table_mode,
     "judged from the first line", value, ""},
    {"--decimal-comma", "", "numbers are written with a decimal comma", table_mode, "", flag, ""},
    {"--zalpha", "Z", "critical value of the one-sided test", all_modes, "1.64", value, ""},
    {"--alpha", "A", "or its level, 0 < A < 0.5", all_modes, "", value, ""},
    {"--sided", "1|2", "whether --alpha is one test's level or two tails'", all_modes, "1", value,
     "1|2"},
    {"--smr", "SMR", "theoretical SMR the study should detect", all_modes, "2", value, ""},
    {"--test", "LIST", "the one-sided tests whose power is shown", all_modes, "sqrt,exact", value,
     ""},
    {"--level", "L", "confidence level of the limits", table_and_cohort, "0.95", value, ""},
    {"--ci", "exact|mid-p|byar|wilson-score", "how the limits are computed", table_and_cohort,
     "exact", value, "exact|mid-p|byar|wilson-score"},
    {"--two-sided", "central|minlike|blaker", "how the two-sided p-value is formed",
     table_and_cohort, "central", value, "central|minlike|blaker"},
    {"--method", "exact|classic", "exact: Garwood limits and exact Poisson tails", table_mode,
     "exact", value, "exact|classic"},
    {"--pool-by", "COL[,COL]", "pool the rows that share these columns", table_and_cohort, "",
     value, ""},
    {"--total", "", "add a row pooled over all", table_and_cohort, "", flag, ""},
    {"--trend", "COL", "test for a trend over the categories of COL", table_and_cohort, "", value,
     ""},
    {"--scores", "numbers|order", "the trend's scores", table_and_cohort, "numbers", value,
     "numbers|order"},
    {"--compare", "COL", "compare the SMRs of the two levels of COL", table_and_cohort, "", value,
     ""},
    {"--measure", "SMR|SIR", "the name of the ratio", all_modes, "SMR", value, "SMR|SIR"},
    {"--plan", "", "with two of --smr, --expected, --power", no_mode, "", flag, ""},
    {"--power", "P", "expected deaths needed", plan_mode, "", value, ""},
    {"--exact-safe", "", "add E_exact_safe beside E_exact", plan_mode, "", flag, ""},
    {"--plot", "FILE.svg", "draw the power curves against E", plan_mode, "", value, ""},
    {"--log-e", "", "the plot's E on a logarithmic scale", plan_mode, "", flag, ""},
    {"--cohort", "ROSTER", "the persons' follow-up and causes of death", no_mode, "", value, ""},
    {"--rates", "RATES", "reference rates by sex, age, year and cause", cohort_mode, "", value, ""},
    {"--rate-per", "N", "the rates are deaths per N person-years", cohort_mode, "1", value, ""},
    {"--by", "COL,...", "group by these columns of the roster", cohort_mode, "", value, ""},
    {"--since-entry", "CUTS", "also split by time since entry", cohort_mode, "", value, ""},
    {"--strata", "FILE", "also write the stratified table", cohort_mode, "", value, ""},
    {"--sex", "COL", "column of sex", cohort_mode, "sex", value, ""},
    {"--birth", "COL", "column of the date of birth", cohort_mode, "birth", value, ""},
    {"--entry", "COL", "column of the start of follow-up", cohort_mode, "entry", value, ""},
    {"--exit", "COL", "column of the end of follow-up", cohort_mode, "exit", value, ""},
    {"--cause", "COL", "column of the cause of death", cohort_mode, "cause", value, ""},
    {"-o,--output", "FILE", "write the table to FILE", all_modes, "standard output", value, ""},
    {"--format", "csv|tsv|text", "output format", all_modes, "csv", value, "csv|tsv|text"},
    {"--digits", "N", "significant digits of the figures, 1 to 17", all_modes, "6", value, ""},
    {"--decimals", "N", "or fixed decimal places, 0 to 17", all_modes, "", value, ""},
    {"-h,--help", "", "show this help and exit", no_mode, "", flag, ""},
    {"--version", "", "show the version and exit", no_mode, "", flag, ""},
});

} // namespace

// The span views a static array, so callers may keep it, and the string views in it, for the whole
// run.
std::span<const OptionEntry> option_table() { return options; }

// CLI11's name lists put the long name last, so the text after the last comma is taken:
// "-o,--output" has its comma at 2 and gives "--output". "--table" has no comma and is returned
// whole. The view points into the table's literal.
std::string_view long_name(const OptionEntry &entry) {
  const auto comma = entry.names.rfind(',');
  return comma == std::string_view::npos ? entry.names : entry.names.substr(comma + 1);
}

} // namespace cli
