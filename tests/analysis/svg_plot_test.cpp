// The line chart's document: round ticks, every curve and legend entry present, text escaped.
// (The picture itself is checked by rendering it, in the end-to-end tests.)
#include "analysis/plot/svg_plot.hpp"

#include <gtest/gtest.h>

#include <string>

namespace analysis {
namespace {

std::size_t occurrences(const std::string &text, const std::string &part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SvgPlot, TickStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  const std::pair<double, double> cases[] = {{1.0, 0.2}, {50.0, 10.0}, {60.0, 20.0},
                                             {7.0, 2.0}, {0.3, 0.1},   {1234.0, 500.0}};
  for (const auto &[max, step] : cases) {
    EXPECT_DOUBLE_EQ(tick_step(max), step) << max;
  }
}

TEST(SvgPlot, HoldsEveryCurveAndLegendEntry) {
  LineChart chart;
  chart.title = "Power <one-sided> & more";
  chart.x_label = "E";
  chart.y_label = "Power";
  chart.x_max = 45.0;
  chart.curves = {{"#1f77b4", "", {0, 10, 45}, {0.05, 0.5, 0.9}},
                  {"#d62728", "7 5", {0, 45}, {0.0, 1.0}}};
  chart.legend = {{"SMR 1.5", "#1f77b4", ""}, {"exact", "#d62728", "7 5"}};
  const std::string svg = render_svg(chart);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(occurrences(svg, "<polyline"), 2U);
  EXPECT_EQ(occurrences(svg, "stroke-dasharray=\"7 5\""), 2U); // the dashed curve and its legend
  EXPECT_NE(svg.find(">Power &lt;one-sided&gt; &amp; more</text>"), std::string::npos);
  EXPECT_NE(svg.find(">SMR 1.5</text>"), std::string::npos);
  // The x axis runs to the tick after 45: 0, 10, ..., 50.
  EXPECT_NE(svg.find(">50</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">60</text>"), std::string::npos);
}

// On a logarithmic axis the ticks are 1, 2 and 5 times each power of ten from the decade of the
// smallest x to that of the largest; a curve's points beyond the axis are left out, and each
// mark and target is drawn once.
TEST(SvgPlot, LogarithmicAxisMarksAndTargets) {
  LineChart chart;
  chart.log_x = true;
  chart.x_min = 3.0;
  chart.x_max = 400.0;
  chart.curves = {{"#0072B2", "", {0.0, 3.0, 30.0, 400.0}, {0.0, 0.1, 0.5, 0.9}}};
  chart.x_marks = {3.0, 400.0};
  chart.y_targets = {0.8};
  const std::string svg = render_svg(chart);
  for (const char *tick : {">1<", ">2<", ">5<", ">10<", ">200<", ">500<", ">1000<"}) {
    EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  }
  EXPECT_EQ(occurrences(svg, ">0<"), 1U) << "0 on the y axis only";
  EXPECT_EQ(occurrences(svg.substr(svg.find("<polyline")), ","), 3U) << "x = 0 is left out";
  EXPECT_EQ(occurrences(svg, "stroke=\"#999999\""), 2U);
  EXPECT_EQ(occurrences(svg, ">target 0.8</text>"), 1U);
}

} // namespace
} // namespace analysis
