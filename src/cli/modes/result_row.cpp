#include "cli/modes/result_row.hpp"

#include "analysis/classic_statistics.hpp"
#include "analysis/exact_statistics.hpp"
#include "cli/tables/text_number.hpp"

#include <exception>

namespace cli {

Outcome evaluate(const TableRecord &record, const Settings &settings) {
  Outcome outcome;
  try {
    outcome.results =
        settings.method == Method::classic
            ? analysis::classic_results(record.observed_32, record.expected_32, settings.design)
            : analysis::exact_results(record.observed, record.expected, settings.design);
  } catch (const analysis::ClassicFault &fault) {
    outcome.fault = fault.what();
  } catch (const std::exception &error) {
    outcome.fault = std::string("cannot compute the exact figures: ") + error.what();
  }
  return outcome;
}

void write_optional(TableWriter &writer, const std::optional<double> &value) {
  if (value) {
    writer.number(*value);
  } else {
    writer.missing();
  }
}

void write_row_cells(TableWriter &writer, const std::string *file, const TableRecord &record,
                     const analysis::RecordResults &results) {
  if (file != nullptr) {
    writer.label(*file);
  }
  for (const auto &label : record.labels) {
    writer.label(label);
  }
  writer.number_as_given(record.observed_text);
  writer.number_as_given(record.expected_text);
  writer.number(results.smr);
  writer.number(results.lower);
  writer.number(results.upper);
  writer.number(results.p_one_sided);
  write_optional(writer, results.p_two_sided);
  write_optional(writer, results.p_mid_two_sided);
  writer.number(results.zpower);
  writer.number(results.power);
  write_optional(writer, results.power_exact);
}

void write_row(TableWriter &writer, const std::string *file, const TableRecord &record,
               const analysis::RecordResults &results) {
  write_row_cells(writer, file, record, results);
  writer.end_row();
}

std::string setting_text(double value) {
  std::string text;
  append_number(text, value, 6);
  return text;
}

// The figures' columns say what they were computed with: the limits their level (lower_95),
// the power's columns zalpha and the theoretical SMR (power_z1.64_smr2).
std::vector<std::string> result_names(const Settings &settings) {
  const analysis::StudyDesign &design = settings.design;
  const std::string level = "_" + setting_text(design.level * 100.0);
  const std::string power =
      "_z" + setting_text(design.zalpha) + "_smr" + setting_text(design.smr_theor);
  return {"O",
          "E",
          measure_name(settings),
          "lower" + level,
          "upper" + level,
          "p_one_sided",
          "p_two_sided",
          "p_mid_two_sided",
          "zpower" + power,
          "power" + power,
          "power_exact" + power};
}

std::vector<Column> output_columns(bool with_file, const std::vector<std::string> &carried,
                                   const Settings &settings) {
  std::vector<Column> columns;
  if (with_file) {
    columns.push_back({file_column, false});
  }
  for (const auto &name : carried) {
    columns.push_back({name, false});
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
