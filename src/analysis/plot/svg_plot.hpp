// A line chart (line_chart) as a standalone SVG document. Called by the planning mode.
#pragma once

#include "analysis/plot/line_chart.hpp"

#include <string>

namespace analysis {

std::string render_svg(const LineChart &chart);

} // namespace analysis
