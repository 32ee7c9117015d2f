/*
 * Builds a standalone SVG line chart as one string. render_svg picks an x range that ends on a
 * tick and makes a Canvas that maps data values to pixel positions in the plot area. It then
 * appends the background, the grid and axes, one polyline per curve and the legend, so each later
 * element is drawn over the earlier ones. Every number goes through coordinate, and every title,
 * label and legend text goes through escaped, so that &, <, > and quotes in them show as
 * characters.
 */
#include "analysis/svg_plot.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace analysis {
namespace {

constexpr double width = 760.0;
constexpr double height = 480.0;
constexpr double left = 70.0;   // room for the y ticks and label
constexpr double right = 190.0; // room for the legend
constexpr double top = 50.0;
constexpr double bottom = 60.0;
// The plot area is what the margins leave: 760 - 70 - 190 = 500 pixels wide.
constexpr double plot_width = width - left - right;
// 480 - 50 - 60 = 370 pixels high.
constexpr double plot_height = height - top - bottom;
constexpr const char *font = "font-family=\"sans-serif\"";

// Writes with exactly two decimals and without regard to the locale, e.g. 70 becomes "70.00".
std::string coordinate(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 2);
  return std::string(buffer.data(), result.ptr);
}

// General format with six significant digits drops trailing zeros and hides the rounding of summed
// steps, e.g. 0.30000000000000004 prints as "0.3".
std::string tick_label(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 6);
  return std::string(buffer.data(), result.ptr);
}

// Replaces the characters that would end or alter XML text or a double-quoted attribute.
std::string escaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

// Maps data to pixels with 0 at the plot's lower left corner. SVG's y grows downward, so y is
// flipped: 0 goes to 420 and y_max to 50, while x runs from 70 at 0 to 570 at x_max. Both maxima
// must be non-zero.
class Canvas {
public:
  Canvas(double x_max, double y_max) : x_max_(x_max), y_max_(y_max) {}
  double x(double value) const { return left + value / x_max_ * plot_width; }
  double y(double value) const { return top + plot_height - value / y_max_ * plot_height; }

private:
  double x_max_;
  double y_max_;
};

std::string line(double x1, double y1, double x2, double y2, const std::string &style) {
  return "<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" +
         coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\" " + style + "/>\n";
}

// The anchor sets which point of the text sits at x. Extra is raw attributes placed after the font
// size and needs its own leading space.
std::string text(double x, double y, const std::string &anchor, const std::string &content,
                 const std::string &extra = "") {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" + anchor +
         "\" " + font + " font-size=\"13\"" + extra + ">" + escaped(content) + "</text>\n";
}

std::string stroke(const std::string &colour, const std::string &dashes) {
  // Dashed curves are the saw-tooth of tests on counts: thinner, so that the smooth ones stay
  // clear.
  return "stroke=\"" + colour + "\" fill=\"none\"" +
         (dashes.empty() ? std::string(" stroke-width=\"2.5\"")
                         : " stroke-width=\"1.6\" stroke-dasharray=\"" + dashes + "\"");
}

// Grid lines and tick labels run from 0 in tick_step steps. The relative slack of 1e-9 keeps the
// last tick despite summed rounding: for y_max 0.3 the step is 0.1, and the fourth value,
// 0.30000000000000004, would otherwise exceed 0.3. The x axis uses the widened maximum, while the
// y axis uses chart.y_max as given.
std::string axes(const LineChart &chart, double x_max, const Canvas &canvas) {
  std::string svg;
  const double x_step = tick_step(x_max);
  for (double value = 0.0; value <= x_max * (1.0 + 1e-9); value += x_step) {
    svg += line(canvas.x(value), top, canvas.x(value), top + plot_height,
                "stroke=\"#dddddd\" stroke-width=\"1\"");
    svg += text(canvas.x(value), top + plot_height + 20.0, "middle", tick_label(value));
  }
  const double y_step = tick_step(chart.y_max);
  for (double value = 0.0; value <= chart.y_max * (1.0 + 1e-9); value += y_step) {
    svg += line(left, canvas.y(value), left + plot_width, canvas.y(value),
                "stroke=\"#dddddd\" stroke-width=\"1\"");
    svg += text(left - 8.0, canvas.y(value) + 4.0, "end", tick_label(value));
  }
  const std::string axis_style = "stroke=\"#000000\" stroke-width=\"1.5\"";
  svg += line(left, top + plot_height, left + plot_width, top + plot_height, axis_style);
  svg += line(left, top, left, top + plot_height, axis_style);
  svg += text(left + plot_width / 2.0, height - 15.0, "middle", chart.x_label);
  // Rotated -90 degrees about its own anchor point, the label reads from bottom to top beside the
  // y axis.
  svg += text(20.0, top + plot_height / 2.0, "middle", chart.y_label,
              " transform=\"rotate(-90 20 " + coordinate(top + plot_height / 2.0) + ")\"");
  svg += text(width / 2.0, 28.0, "middle", chart.title, " font-weight=\"bold\"");
  return svg;
}

// Pairs x[i] with y[i] only up to the shorter vector's length. Empty vectors give a polyline with
// no points.
std::string curve(const PlotCurve &plotted, const Canvas &canvas) {
  std::string points;
  for (std::size_t i = 0; i < plotted.x.size() && i < plotted.y.size(); ++i) {
    points += (i == 0 ? "" : " ") + coordinate(canvas.x(plotted.x[i])) + "," +
              coordinate(canvas.y(plotted.y[i]));
  }
  return "<polyline points=\"" + points + "\" " + stroke(plotted.colour, plotted.dashes) +
         " stroke-linejoin=\"round\"/>\n";
}

// Entries stack 22 pixels apart, starting 20 pixels right of the plot (x = 590): a 30-pixel sample
// of the stroke, then the text 8 pixels after it.
std::string legend(const std::vector<LegendEntry> &entries) {
  std::string svg;
  const double x0 = left + plot_width + 20.0;
  double y0 = top + 10.0;
  for (const auto &entry : entries) {
    svg += line(x0, y0, x0 + 30.0, y0, stroke(entry.colour, entry.dashes));
    svg += text(x0 + 38.0, y0 + 4.0, "start", entry.text);
    y0 += 22.0;
  }
  return svg;
}

} // namespace

// The magnitude is the power of ten at or below max / 5, and the step is the first of 1, 2 or 5
// times it that reaches max / 5. For example, max 23 gives rough 4.6, magnitude 1 and step 5. Max
// must be positive for log10 to give a finite magnitude.
double tick_step(double max) {
  const double rough = max / 5.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * magnitude >= rough) {
      return factor * magnitude;
    }
  }
  return 10.0 * magnitude;
}

std::string render_svg(const LineChart &chart) {
  // The x axis ends on a tick.
  const double x_step = tick_step(chart.x_max);
  // Subtracting 1e-9 keeps a maximum already on a tick from moving to the next one through
  // rounding. For example, 23 with step 5 becomes 25, while 25 stays 25.
  const double x_max = std::ceil(chart.x_max / x_step - 1e-9) * x_step;
  const Canvas canvas(x_max, chart.y_max);
  // Width, height and viewBox agree, so user units are pixels. The white rectangle gives the image
  // an opaque background.
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    coordinate(width) + "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " +
                    coordinate(width) + " " + coordinate(height) + "\">\n" +
                    "<rect x=\"0\" y=\"0\" width=\"" + coordinate(width) + "\" height=\"" +
                    coordinate(height) + "\" fill=\"#ffffff\"/>\n";
  // The grid is drawn before the curves, so that the curves lie over it.
  svg += axes(chart, x_max, canvas);
  for (const auto &plotted : chart.curves) {
    svg += curve(plotted, canvas);
  }
  svg += legend(chart.legend);
  svg += "</svg>\n";
  return svg;
}

} // namespace analysis
