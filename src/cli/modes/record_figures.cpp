#include "cli/modes/record_figures.hpp"

#include "analysis/exact_statistics.hpp"
#include "cli/tables/text_number.hpp"

#include <exception>
#include <optional>

namespace cli {
namespace {

void write_optional(TableWriter &writer, const std::optional<double> &value) {
  if (value) {
    writer.number(*value);
  } else {
    writer.missing();
  }
}

// A setting as a column name shows it: 6 significant digits, 95 for a level of 0.95.
std::string setting_text(double value) {
  std::string text;
  append_number(text, value, 6);
  return text;
}

} // namespace

Outcome exact_outcome(double observed, double expected, const analysis::StudyDesign &design) {
  Outcome outcome;
  try {
    outcome.results = analysis::exact_results(observed, expected, design);
  } catch (const std::exception &error) {
    outcome.fault = std::string("cannot compute the exact figures: ") + error.what();
  }
  return outcome;
}

// The figures' columns say what they were computed with: the limits their level (lower_95),
// the power's columns zalpha and the theoretical SMR (power_z1.64_smr2).
std::vector<std::string> figure_names(const analysis::StudyDesign &design) {
  const std::string level = "_" + setting_text(design.level * 100.0);
  const std::string power =
      "_z" + setting_text(design.zalpha) + "_smr" + setting_text(design.smr_theor);
  return {"SMR",
          "lower" + level,
          "upper" + level,
          "p_one_sided",
          "p_two_sided",
          "p_mid_two_sided",
          "zpower" + power,
          "power" + power,
          "power_exact" + power};
}

void write_figures(TableWriter &writer, const analysis::RecordResults &results) {
  writer.number(results.smr);
  writer.number(results.lower);
  writer.number(results.upper);
  writer.number(results.p_one_sided);
  write_optional(writer, results.p_two_sided);
  write_optional(writer, results.p_mid_two_sided);
  writer.number(results.zpower);
  writer.number(results.power);
  write_optional(writer, results.power_exact);
  writer.end_row();
}

void write_no_figures(TableWriter &writer, const analysis::StudyDesign &design) {
  for (std::size_t i = 0; i < figure_names(design).size(); ++i) {
    writer.missing();
  }
  writer.end_row();
}

} // namespace cli
