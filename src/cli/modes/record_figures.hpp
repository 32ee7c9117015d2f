// A record's figures as the output tables show them: computed from O and E by the chosen
// method, the names of their columns (which say the level, zalpha and theoretical SMR they were
// computed with), and their cells written after a row's labels, O and E. One row path for every
// mode that writes SMRs: the batch table and the cohort mode.
#pragma once

#include "analysis/record_results.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/table_writer.hpp"

#include <string>
#include <vector>

namespace cli {

struct Outcome {
  analysis::RecordResults results;
  std::string fault; // why the record could not be evaluated; empty when it was
};

// The exact figures of O and E; a fault in place of them when they cannot be computed.
Outcome exact_outcome(double observed, double expected, const analysis::StudyDesign &design);

// The names of the figures' columns, after O and E: SMR, lower_95, ..., power_exact_z1.64_smr2.
std::vector<std::string> figure_names(const analysis::StudyDesign &design);

// The figures' cells of a row, after its labels, O and E; then ends the row.
void write_figures(TableWriter &writer, const analysis::RecordResults &results);

// Cells for every figure column left empty, for a row without figures; then ends the row.
void write_no_figures(TableWriter &writer, const analysis::StudyDesign &design);

} // namespace cli
