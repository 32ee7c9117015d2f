// A line chart as a standalone SVG document: axes from 0 with round ticks, a grid, axis labels,
// a title, curves as polylines (solid or dashed) and a legend beside the plot. Knows nothing of
// statistics; the planning mode fills it with power curves.
#pragma once

#include <string>
#include <vector>

namespace analysis {

struct PlotCurve {
  std::string colour; // an SVG colour, e.g. "#1f77b4"
  std::string dashes; // an SVG dash pattern, e.g. "7 5"; empty for a solid line
  std::vector<double> x;
  std::vector<double> y;
};

struct LegendEntry {
  std::string text;
  std::string colour;
  std::string dashes; // as the curve's
};

struct LineChart {
  std::string title;
  std::string x_label;
  std::string y_label;
  double x_max = 1.0; // the x axis runs from 0 to at least this
  double y_max = 1.0; // the y axis runs from 0 to this
  std::vector<PlotCurve> curves;
  std::vector<LegendEntry> legend;
};

std::string render_svg(const LineChart &chart);

// The tick step for an axis from 0 to max: 1, 2 or 5 times a power of ten, giving 4 to 10
// ticks.
double tick_step(double max);

} // namespace analysis
