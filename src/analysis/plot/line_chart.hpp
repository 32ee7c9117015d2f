// A line chart and its drawing: axes with round ticks (from 0, or by decades on a logarithmic
// x axis), a grid, axis labels, a title, curves (solid or dashed), marks of chosen x values and
// of target y values, and a legend beside the plot, laid out on a 760 x 480 page and handed as
// lines and texts to a painter (svg_plot, png_plot). Knows nothing of statistics; the planning
// mode fills it with power curves.
#pragma once

#include <string>
#include <vector>

namespace analysis {

struct PlotCurve {
  std::string colour; // "#rrggbb"
  std::string dashes; // a dash pattern in page units, e.g. "7 5"; empty for a solid line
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
  bool log_x = false; // the x axis by decades, from the decade of x_min
  double x_min = 1.0; // with log_x: the smallest x shown (> 0)
  double x_max = 1.0; // the x axis runs to at least this
  double y_max = 1.0; // the y axis runs from 0 to this
  std::vector<PlotCurve> curves;
  std::vector<LegendEntry> legend;
  std::vector<double> x_marks;   // marked by a thin vertical line each
  std::vector<double> y_targets; // marked by a dotted horizontal line each, with its value
};

// The page, in the units of the painter: SVG pixels at 96 per inch.
inline constexpr double chart_width = 760.0;
inline constexpr double chart_height = 480.0;

struct Point {
  double x;
  double y;
};

struct Stroke {
  std::string colour; // "#rrggbb"
  double width = 1.0;
  std::string dashes; // empty: solid
};

enum class Anchor { start, middle, end };

struct TextStyle {
  Anchor anchor = Anchor::start;
  bool bold = false;
  bool vertical = false; // turned a quarter left about its point
};

// What a chart is drawn with; y runs down the page. Texts are 13 units high, sans-serif.
class ChartPainter {
public:
  virtual ~ChartPainter() = default;
  virtual void line(Point from, Point to, const Stroke &stroke) = 0;
  virtual void polyline(const std::vector<Point> &points, const Stroke &stroke) = 0;
  virtual void text(Point at, const std::string &content, const TextStyle &style) = 0;
};

void draw_chart(const LineChart &chart, ChartPainter &painter);

// The tick step for an axis from 0 to max: 1, 2 or 5 times a power of ten, giving 4 to 10
// ticks.
double tick_step(double max);

// The printed form of a tick or mark value: up to 6 significant digits.
std::string tick_label(double value);

} // namespace analysis
