#include "analysis/plot/line_chart.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace analysis {
namespace {

constexpr double left = 70.0;   // room for the y ticks and label
constexpr double right = 190.0; // room for the legend
constexpr double top = 50.0;
constexpr double bottom = 60.0;
constexpr double plot_width = chart_width - left - right;
constexpr double plot_height = chart_height - top - bottom;

const Stroke grid{"#dddddd", 1.0, ""};
const Stroke axis{"#000000", 1.5, ""};
const Stroke mark{"#999999", 1.0, "3 3"};
const Stroke target{"#444444", 1.2, "1 3"};

// Dashed curves are the saw-tooth of tests on counts: thinner, so that the smooth ones stay
// clear.
Stroke curve_stroke(const std::string &colour, const std::string &dashes) {
  return {colour, dashes.empty() ? 2.5 : 1.6, dashes};
}

// The x axis: from 0 to a tick at or above x_max, or by decades from the decade of x_min to
// that of x_max.
class XAxis {
public:
  explicit XAxis(const LineChart &chart) : log_(chart.log_x) {
    if (log_) {
      low_ = std::floor(std::log10(chart.x_min));
      high_ = std::max(low_ + 1.0, std::ceil(std::log10(chart.x_max) - 1e-9));
    } else {
      const double step = tick_step(chart.x_max);
      high_ = std::ceil(chart.x_max / step - 1e-9) * step;
    }
  }
  double page(double value) const {
    const double share =
        log_ ? (std::log10(value) - low_) / (high_ - low_) : (value - low_) / (high_ - low_);
    return left + share * plot_width;
  }
  bool shows(double value) const {
    return log_ ? value > 0.0 && std::log10(value) >= low_ - 1e-9 &&
                      std::log10(value) <= high_ + 1e-9
                : value >= 0.0 && value <= high_ * (1.0 + 1e-9);
  }
  // 1, 2 and 5 times each power of ten on a logarithmic axis; round steps on a linear one.
  std::vector<double> ticks() const {
    std::vector<double> values;
    if (log_) {
      for (double decade = low_; decade <= high_; decade += 1.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
          const double value = factor * std::pow(10.0, decade);
          if (shows(value)) {
            values.push_back(value);
          }
        }
      }
    } else {
      const double step = tick_step(high_);
      for (double value = 0.0; value <= high_ * (1.0 + 1e-9); value += step) {
        values.push_back(value);
      }
    }
    return values;
  }

private:
  bool log_;
  double low_ = 0.0; // the axis' ends: values, or powers of ten when logarithmic
  double high_ = 1.0;
};

double page_y(double value, double y_max) {
  return top + plot_height - value / y_max * plot_height;
}

void draw_axes(const LineChart &chart, const XAxis &x_axis, ChartPainter &painter) {
  for (const double value : x_axis.ticks()) {
    const double x = x_axis.page(value);
    painter.line({x, top}, {x, top + plot_height}, grid);
    painter.text({x, top + plot_height + 20.0}, tick_label(value), {Anchor::middle});
  }
  const double y_step = tick_step(chart.y_max);
  for (double value = 0.0; value <= chart.y_max * (1.0 + 1e-9); value += y_step) {
    const double y = page_y(value, chart.y_max);
    painter.line({left, y}, {left + plot_width, y}, grid);
    painter.text({left - 8.0, y + 4.0}, tick_label(value), {Anchor::end});
  }
  painter.line({left, top + plot_height}, {left + plot_width, top + plot_height}, axis);
  painter.line({left, top}, {left, top + plot_height}, axis);
  painter.text({left + plot_width / 2.0, chart_height - 15.0}, chart.x_label, {Anchor::middle});
  painter.text({20.0, top + plot_height / 2.0}, chart.y_label, {Anchor::middle, false, true});
  painter.text({chart_width / 2.0, 28.0}, chart.title, {Anchor::middle, true});
}

// The x values asked for, each a thin dashed line up the plot with its value over it, and the
// target powers, each a dotted line across with its value at its right end.
void draw_marks(const LineChart &chart, const XAxis &x_axis, ChartPainter &painter) {
  for (const double value : chart.x_marks) {
    if (x_axis.shows(value)) {
      const double x = x_axis.page(value);
      painter.line({x, top}, {x, top + plot_height}, mark);
    }
  }
  for (const double value : chart.y_targets) {
    const double y = page_y(value, chart.y_max);
    painter.line({left, y}, {left + plot_width, y}, target);
    painter.text({left + plot_width - 4.0, y - 4.0}, "target " + tick_label(value), {Anchor::end});
  }
}

void draw_curve(const PlotCurve &plotted, const XAxis &x_axis, double y_max,
                ChartPainter &painter) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < plotted.x.size() && i < plotted.y.size(); ++i) {
    if (x_axis.shows(plotted.x[i])) {
      points.push_back({x_axis.page(plotted.x[i]), page_y(plotted.y[i], y_max)});
    }
  }
  painter.polyline(points, curve_stroke(plotted.colour, plotted.dashes));
}

void draw_legend(const std::vector<LegendEntry> &entries, ChartPainter &painter) {
  const double x0 = left + plot_width + 20.0;
  double y0 = top + 10.0;
  for (const auto &entry : entries) {
    painter.line({x0, y0}, {x0 + 30.0, y0}, curve_stroke(entry.colour, entry.dashes));
    painter.text({x0 + 38.0, y0 + 4.0}, entry.text, {Anchor::start});
    y0 += 22.0;
  }
}

} // namespace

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

std::string tick_label(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 6);
  return std::string(buffer.data(), result.ptr);
}

void draw_chart(const LineChart &chart, ChartPainter &painter) {
  const XAxis x_axis(chart);
  draw_axes(chart, x_axis, painter);
  draw_marks(chart, x_axis, painter);
  for (const auto &plotted : chart.curves) {
    draw_curve(plotted, x_axis, chart.y_max, painter);
  }
  draw_legend(chart.legend, painter);
}

} // namespace analysis
