/*
 * Turns a row of counts into one output row. evaluate picks the exact or classic figures for a
 * record and turns any failure into the Outcome's fault. write_row_cells writes the row's file,
 * labels, person-years, O and E, then its figures or as many missing cells. figure_names,
 * result_names and output_columns build the matching header. The cell writers and the name
 * builders walk the settings in the same order, so a column added to one must be added to the
 * other, or the header and the cells fall out of step.
 */
#include "cli/modes/result_row.hpp"

#include "analysis/classic_statistics.hpp"
#include "analysis/exact_statistics.hpp"
#include "analysis/power/one_sided_tests.hpp"
#include "cli/tables/text_number.hpp"

#include <exception>

namespace cli {

// A failure of the exact computation becomes the outcome's fault instead of escaping, so the
// caller can still write the row, with empty figures, and go on; results are left
// default-constructed then.
Outcome exact_outcome(double observed, double expected, const analysis::StudyDesign &design) {
  Outcome outcome;
  try {
    outcome.results = analysis::exact_results(observed, expected, design);
  } catch (const std::exception &error) {
    outcome.fault = std::string("cannot compute the exact figures: ") + error.what();
  }
  return outcome;
}

// Any method other than classic takes the exact path from the double O and E; classic reads the
// record's observed_32 and expected_32 instead.
Outcome evaluate(const TableRecord &record, const Settings &settings) {
  if (settings.method != Method::classic) {
    return exact_outcome(record.observed, record.expected, settings.design);
  }
  Outcome outcome;
  try {
    outcome.results =
        analysis::classic_results(record.observed_32, record.expected_32, settings.design);
  } catch (const analysis::ClassicFault &fault) {
    outcome.fault = fault.what();
  } catch (const std::exception &error) {
    outcome.fault = std::string("cannot compute the exact figures: ") + error.what();
  }
  return outcome;
}

// A missing cell in place of an absent figure keeps the row as wide as its header.
void write_optional(TableWriter &writer, const std::optional<double> &value) {
  if (value) {
    writer.number(*value);
  } else {
    writer.missing();
  }
}

namespace {

// Whether the one-sided mid-P has its column: beside the mid-P limits, which invert it.
bool with_mid_one_sided(const analysis::StudyDesign &design) {
  return design.limits == analysis::LimitMethod::mid_p;
}

// The method of the limits as their columns name it; Garwood's exact limits, the default, add
// nothing, so that the default columns keep their names.
std::string limit_method_suffix(analysis::LimitMethod method) {
  switch (method) {
  case analysis::LimitMethod::mid_p:
    return "_mid_p";
  case analysis::LimitMethod::byar:
    return "_byar";
  case analysis::LimitMethod::score:
    return "_score";
  case analysis::LimitMethod::exact:
    break;
  }
  return "";
}

// The two-sided p-value's column: p_two_sided for the central one, the default.
std::string two_sided_name(analysis::TwoSidedMethod method) {
  switch (method) {
  case analysis::TwoSidedMethod::minlike:
    return "p_two_sided_minlike";
  case analysis::TwoSidedMethod::blaker:
    return "p_two_sided_blaker";
  case analysis::TwoSidedMethod::central:
    break;
  }
  return "p_two_sided";
}

} // namespace

// The file cell is written only when the row carries a file pointer, and person-years only when
// the row has them, while output_columns adds those columns from RowColumns; the two must agree or
// every later cell shifts against the header.
void write_row_cells(TableWriter &writer, const CountRow &row, const Outcome &outcome,
                     const Settings &settings) {
  if (row.file != nullptr) {
    writer.label(*row.file);
  }
  for (const auto &label : row.record.labels) {
    writer.label(label);
  }
  if (row.person_years) {
    writer.number(row.person_years->years);
  }
  // O and E are echoed as their input text, not reformatted from the parsed numbers.
  writer.number_as_given(row.record.observed_text);
  writer.number_as_given(row.record.expected_text);
  // An empty fault means the results hold figures; otherwise missing cells fill every figure
  // column.
  if (outcome.fault.empty()) {
    write_figure_cells(writer, outcome.results, settings);
  } else {
    write_no_figure_cells(writer, settings);
  }
}

// The order must match figure_names: the measure, the limits, the one-sided p, the mid one-sided p
// only with mid-P limits, the two-sided and mid two-sided p, then each test's columns.
void write_figure_cells(TableWriter &writer, const analysis::RecordResults &results,
                        const Settings &settings) {
  writer.number(results.smr);
  writer.number(results.lower);
  writer.number(results.upper);
  writer.number(results.p_one_sided);
  if (with_mid_one_sided(settings.design)) {
    write_optional(writer, results.p_mid_one_sided);
  }
  write_optional(writer, results.p_two_sided);
  write_optional(writer, results.p_mid_two_sided);
  // The sqrt test fills two cells, zpower and power; every other test fills one, read through
  // power_of. A test listed twice in design.tests gets its cells twice, just as figure_names names
  // it twice.
  for (const analysis::OneSidedTest test : settings.design.tests) {
    if (test == analysis::OneSidedTest::sqrt) {
      writer.number(results.zpower);
      writer.number(results.power);
    } else {
      write_optional(writer, results.power_of(test));
    }
  }
}

void write_row(TableWriter &writer, const CountRow &row, const Outcome &outcome,
               const Settings &settings) {
  write_row_cells(writer, row, outcome, settings);
  writer.end_row();
}

std::string setting_text(double value) {
  std::string text;
  append_number(text, value, 6);
  return text;
}

// The figures' columns say what they were computed with: the limits their level and method
// (lower_95, lower_95_mid_p), the two-sided p-value its method, the power's columns zalpha and
// the theoretical SMR (power_z1.64_smr2), each test's its name (power_mid_p_z1.64_smr2; the
// square root's two columns keep the plain names, zpower_... and power_...).
std::vector<std::string> figure_names(const Settings &settings) {
  const analysis::StudyDesign &design = settings.design;
  // With level 0.95 and mid-P limits, level becomes "_95_mid_p", giving lower_95_mid_p and
  // upper_95_mid_p; with exact limits the suffix is empty, giving lower_95.
  const std::string level =
      "_" + setting_text(design.level * 100.0) + limit_method_suffix(design.limits);
  // With zalpha 1.64 and a theoretical SMR of 2, power becomes "_z1.64_smr2".
  const std::string power =
      "_z" + setting_text(design.zalpha) + "_smr" + setting_text(design.smr_theor);
  std::vector<std::string> names{measure_name(settings), "lower" + level, "upper" + level,
                                 "p_one_sided"};
  if (with_mid_one_sided(design)) {
    names.emplace_back("p_mid_one_sided");
  }
  names.push_back(two_sided_name(design.two_sided));
  names.emplace_back("p_mid_two_sided");
  for (const analysis::OneSidedTest test : design.tests) {
    if (test == analysis::OneSidedTest::sqrt) {
      names.push_back("zpower" + power);
      names.push_back("power" + power);
    } else {
      names.push_back("power_" + std::string(analysis::test_column_word(test)) + power);
    }
  }
  return names;
}

// The count comes from figure_names, so the number of empty cells follows the same settings as the
// header.
void write_no_figure_cells(TableWriter &writer, const Settings &settings) {
  for (std::size_t i = 0; i < figure_names(settings).size(); ++i) {
    writer.missing();
  }
}

// O and E lead the figure names in the order write_row_cells writes them after the labels.
std::vector<std::string> result_names(const Settings &settings) {
  std::vector<std::string> names{"O", "E"};
  const std::vector<std::string> figures = figure_names(settings);
  names.insert(names.end(), figures.begin(), figures.end());
  return names;
}

// Label and file columns get false as the Column's second value, and person_years, O, E and the
// figures get true; their order mirrors write_row_cells.
std::vector<Column> output_columns(const RowColumns &row_columns, const Settings &settings) {
  std::vector<Column> columns;
  if (row_columns.with_file) {
    columns.push_back({file_column, false});
  }
  for (const auto &name : row_columns.labels) {
    columns.push_back({name, false});
  }
  if (row_columns.person_years) {
    columns.push_back({"person_years", true});
  }
  for (const auto &name : result_names(settings)) {
    columns.push_back({name, true});
  }
  return columns;
}

std::string measure_name(const Settings &settings) {
  return settings.measure == Measure::sir ? "SIR" : "SMR";
}

} // namespace cli
