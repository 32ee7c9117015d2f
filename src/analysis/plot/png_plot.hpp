// A line chart (line_chart) as a PNG picture at 300 dots per inch, drawn by cairo: the chart's
// page of 760 x 480 units at 96 per inch becomes 2375 x 1500 pixels, and the file says its
// resolution in a pHYs chunk, so that a word processor places it at 7.9 x 5 inches. Returns the
// file's bytes; writes nothing. Called by the planning mode.
#pragma once

#include "analysis/plot/line_chart.hpp"

#include <string>

namespace analysis {

inline constexpr double png_dots_per_inch = 300.0;

std::string render_png(const LineChart &chart);

} // namespace analysis
