// The dialogue's record layouts, each beside the values that fill it.
//
// Owns the texts of the banner, the questions, the prompts, the result block and the results
// file. Every layout is checked when the program is built: it must be well formed and edit
// exactly the values written with it. Used by the dialogue and the file options, and by the
// record I/O tests, which write the program's real layouts.
#pragma once

#include "recio/layouts/layout_check.hpp"
#include "stats/study_record.hpp"

#include <array>
#include <string_view>
#include <tuple>

namespace dialogue {

inline constexpr std::string_view banner_layout =
    "(' Program to calculate approx power for cohort studies',/,' using square root "
    "transformation for POISSON distributed',' events.',/,' See: Beaumont and Breslow, AJE "
    "114, p725, 1981 for details',/,/,' In addition, exact 95% CIs and exact p-values for "
    "the',/,' observed SMR will be calculated.',/,' Written by Quarrendelsby. Version 1.0, "
    "August 1991',/,/,' CTRL C to quit.',/,/,' Do you want to write results to an ASCII "
    "file(y/n)?')";
static_assert(recio::is_layout_for(banner_layout, 0));

inline constexpr std::string_view keyboard_prompt_layout =
    "(/,' Enter Zalpha (1.64 for 1 sided), theoretical SMR,',' observed O and E (free "
    "format)',/,' To stop program, enter Zalpha<0')";
static_assert(recio::is_layout_for(keyboard_prompt_layout, 0));

inline constexpr std::string_view result_block_layout =
    "('        SMR and exact 95% C.I.: ',F6.2,'(',F6.2,'-',F6.2,')',/,'         Exact Poisson "
    "p-value: ',F6.4,/,'    Calculated value of Zpower: ',F7.4,/,'                         "
    "Power: ',F6.4)";
constexpr auto result_block_values(const stats::StudyRecord &r) {
  return std::array{r.smr, r.ci_lower, r.ci_upper, r.p_value, stats::zpower_magnitude(r), r.power};
}
static_assert(recio::is_layout_for(
    result_block_layout, std::tuple_size_v<decltype(result_block_values(stats::StudyRecord{}))>));

inline constexpr std::string_view answer_layout = "(a1)";

inline constexpr std::string_view data_question =
    " Do you want to read data from an ASCII file(y/n)?";

inline constexpr std::string_view results_header_layout =
    "('ZALPHA',T11,'SMR(theor)',T22,'Power',T31,'Observed values',/,T32,'O      E      SMR    "
    "95%CI         p',/)";
static_assert(recio::is_layout_for(results_header_layout, 0));

inline constexpr std::string_view results_row_layout =
    "(F6.2,T11,F6.2,T21,F6.4,T31,F6.2,1X,F6.2,1X,F6.2,1X,F6.2,'-',F6.2,1X,F6.4)";
constexpr auto results_row_values(const stats::StudyRecord &r) {
  return std::array{r.zalpha, r.smr_theor, r.power,    r.observed, r.expected,
                    r.smr,    r.ci_lower,  r.ci_upper, r.p_value};
}
static_assert(recio::is_layout_for(
    results_row_layout, std::tuple_size_v<decltype(results_row_values(stats::StudyRecord{}))>));

inline constexpr std::string_view data_prompt_layout =
    "(/,' Enter Zalpha (1.64 for 1 sided), theoretical SMR,',' Observed O and E in input "
    "file in free format',/)";
static_assert(recio::is_layout_for(data_prompt_layout, 0));

inline constexpr std::string_view name_layout = "(a40)";

} // namespace dialogue
