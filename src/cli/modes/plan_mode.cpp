#include "cli/modes/plan_mode.hpp"

#include "analysis/exact_statistics.hpp"
#include "analysis/planning.hpp"
#include "analysis/plot/png_plot.hpp"
#include "analysis/plot/svg_plot.hpp"
#include "analysis/power/one_sided_tests.hpp"
#include "cli/command_line_error.hpp"
#include "cli/files/output_file.hpp"
#include "cli/files/progress.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/tables/table_writer.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {
namespace {

// Points along each curve: the exact test's power jumps where the critical count steps up, so
// its curve takes more of them.
constexpr std::size_t sqrt_curve_points = 300;
constexpr std::size_t exact_curve_points = 1200;

// The palette of Okabe and Ito ("Color Universal Design", 2008), which readers with any common
// colour-vision deficiency tell apart; its yellow, faint on white, comes last.
constexpr std::array<const char *, 7> curve_colours{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                    "#E69F00", "#56B4E9", "#F0E442"};
constexpr const char *style_colour = "#555555";

// Plans needing more expected deaths than this are beyond any cohort.
constexpr double largest_planned_expected = 1e6;

// Refuses, before anything is written, an SMR so close to 1 that detecting it needs more
// expected deaths than any cohort has.
void refuse_plans_beyond_any_cohort(const Settings &settings) {
  if (settings.plan.answer != PlanAnswer::expected_needed) {
    return;
  }
  for (const auto &smr : settings.plan.smr) {
    for (const auto &power : settings.plan.power) {
      if (analysis::sqrt_expected_needed(smr.value, power.value, settings.design.zalpha) >
          largest_planned_expected) {
        throw CommandLineError("--smr " + smr.text + " needs more than 10^6 expected deaths");
      }
    }
  }
}

std::vector<Column> numeric_columns(const std::vector<std::string> &names) {
  std::vector<Column> columns;
  for (const auto &name : names) {
    columns.push_back({name, true});
  }
  return columns;
}

// Whether the exact test's answer is followed by its safe E (E_exact_safe).
bool with_exact_safe(const Settings &settings, analysis::OneSidedTest test) {
  return settings.plan.exact_safe && test == analysis::OneSidedTest::exact;
}

// The answer's column for each test: the prefix and the test's word (E_sqrt, SMR_mid_p); in a
// power table the square root's is plain "power", as it always was.
std::vector<std::string> answer_names(const Settings &settings, const std::string &prefix) {
  std::vector<std::string> names;
  for (const auto test : settings.design.tests) {
    names.push_back(prefix == "power_" && test == analysis::OneSidedTest::sqrt
                        ? std::string("power")
                        : prefix + std::string(analysis::test_column_word(test)));
    if (with_exact_safe(settings, test)) {
      names.emplace_back("E_exact_safe");
    }
  }
  return names;
}

// One row per pair of the two lists given, the first list outermost: the zalpha, the pair as
// given and each test's answer (answer(test, first, second, false)), the exact test's followed
// by its safe E where asked for (answer(exact, first, second, true)).
template <typename Answer>
void write_pairs(TableWriter &writer, std::vector<std::string> names,
                 const std::string &answer_prefix, const std::vector<GivenNumber> &outer,
                 const std::vector<GivenNumber> &inner, const Settings &settings,
                 Progress &progress, Answer answer) {
  const auto &tests = settings.design.tests;
  for (auto &name : answer_names(settings, answer_prefix)) {
    names.push_back(std::move(name));
  }
  writer.header(numeric_columns(names));
  std::uint64_t row = 0;
  for (const auto &first : outer) {
    for (const auto &second : inner) {
      progress.update_steps("plan", row++, outer.size() * inner.size());
      writer.number(settings.design.zalpha);
      writer.number_as_given(first.text);
      writer.number_as_given(second.text);
      for (const auto test : tests) {
        writer.number(answer(test, first.value, second.value, false));
        if (with_exact_safe(settings, test)) {
          writer.number(answer(test, first.value, second.value, true));
        }
      }
      writer.end_row();
    }
  }
}

// The ratio's columns take the name --measure gives it: SMR, SMR_sqrt (SIR, SIR_sqrt).
void write_plan_table(TableWriter &writer, const Settings &settings, Progress &progress) {
  const PlanSettings &plan = settings.plan;
  const double zalpha = settings.design.zalpha;
  const std::string measure = measure_name(settings);
  switch (plan.answer) {
  case PlanAnswer::expected_needed:
    write_pairs(writer, {"zalpha", "power", measure}, "E_", plan.power, plan.smr, settings,
                progress,
                [zalpha](analysis::OneSidedTest test, double power, double smr, bool safe) {
                  return safe ? analysis::exact_safe_expected(smr, power, zalpha)
                              : analysis::planned_expected_needed(test, smr, power, zalpha);
                });
    break;
  case PlanAnswer::detectable_smr:
    write_pairs(writer, {"zalpha", "power", "E"}, measure + "_", plan.power, plan.expected,
                settings, progress,
                [zalpha](analysis::OneSidedTest test, double power, double E, bool) {
                  return analysis::test_detectable_smr(test, E, power, zalpha);
                });
    break;
  case PlanAnswer::power_table:
    write_pairs(writer, {"zalpha", "E", measure}, "power_", plan.expected, plan.smr, settings,
                progress, [zalpha](analysis::OneSidedTest test, double E, double smr, bool) {
                  return analysis::planned_power(test, E, smr, zalpha);
                });
    break;
  }
}

// How each test's curves are drawn: the square root's solid, the others dashed, each its own
// way, and their legend's words. Indexed by the test.
struct CurveStyle {
  const char *dashes;
  const char *legend;
};
constexpr std::array<CurveStyle, analysis::one_sided_test_count> curve_styles{{
    {"", "square root"},
    {"7 5", "exact test"},
    {"2 3", "randomized exact"},
    {"10 3 2 3", "mid-P exact"},
    {"4 2", "Z"},
    {"12 4", "Z corrected"},
    {"1 3", "Byar"},
}};

const CurveStyle &style_of(analysis::OneSidedTest test) {
  return curve_styles[static_cast<std::size_t>(test)];
}

// The E values along a curve: evenly spaced from 0, or evenly on the logarithmic axis.
double curve_point(const analysis::LineChart &chart, std::size_t i, std::size_t points) {
  const double share = static_cast<double>(i) / static_cast<double>(points);
  if (chart.log_x) {
    const double low = std::log10(chart.x_min);
    return std::pow(10.0, low + share * (std::log10(chart.x_max) - low));
  }
  return chart.x_max * share;
}

// The square root's power is smooth in E; the other tests' jump where their critical count
// steps up, so their curves take more points.
analysis::PlotCurve power_curve(double smr, double zalpha, const analysis::LineChart &chart,
                                const char *colour, analysis::OneSidedTest test) {
  const bool smooth = test == analysis::OneSidedTest::sqrt;
  analysis::PlotCurve plotted{colour, style_of(test).dashes, {}, {}};
  const std::size_t points = smooth ? sqrt_curve_points : exact_curve_points;
  for (std::size_t i = 0; i <= points; ++i) {
    const double E = curve_point(chart, i, points);
    plotted.x.push_back(E);
    plotted.y.push_back(smooth || E > 0.0 ? analysis::planned_power(test, E, smr, zalpha) : 0.0);
  }
  return plotted;
}

double largest(const std::vector<GivenNumber> &numbers) {
  return std::max_element(
             numbers.begin(), numbers.end(),
             [](const GivenNumber &a, const GivenNumber &b) { return a.value < b.value; })
      ->value;
}

double smallest(const std::vector<GivenNumber> &numbers) {
  return std::min_element(
             numbers.begin(), numbers.end(),
             [](const GivenNumber &a, const GivenNumber &b) { return a.value < b.value; })
      ->value;
}

// The title gives the test's level, which readers know, rather than its deviate: three
// significant digits (zalpha 1.64 is a level of 0.0505).
std::string chart_title(double zalpha) {
  std::string shown_alpha;
  append_number(shown_alpha, analysis::one_sided_alpha(zalpha), 3);
  return "Power, one-sided alpha = " + shown_alpha;
}

analysis::LineChart power_chart(const Settings &settings, Progress &progress) {
  const double zalpha = settings.design.zalpha;
  analysis::LineChart chart;
  chart.title = chart_title(zalpha);
  chart.x_label = "Expected deaths E";
  chart.y_label = "Power";
  chart.log_x = settings.plan.log_e;
  chart.x_min = smallest(settings.plan.expected);
  chart.x_max = largest(settings.plan.expected);
  chart.y_max = 1.0;
  for (const auto &E : settings.plan.expected) {
    chart.x_marks.push_back(E.value);
  }
  for (const auto &power : settings.plan.power) {
    chart.y_targets.push_back(power.value);
  }
  for (std::size_t i = 0; i < settings.plan.smr.size(); ++i) {
    const double smr = settings.plan.smr[i].value;
    const char *colour = curve_colours[i % curve_colours.size()];
    progress.update_steps("plot", i, settings.plan.smr.size());
    for (const auto test : settings.design.tests) {
      chart.curves.push_back(power_curve(smr, zalpha, chart, colour, test));
    }
    std::string label = measure_name(settings) + " ";
    append_number(label, smr, 6);
    chart.legend.push_back({label, colour, ""});
  }
  for (const auto test : settings.design.tests) {
    chart.legend.push_back({style_of(test).legend, style_colour, style_of(test).dashes});
  }
  return chart;
}

// FILE.png gets a picture at 300 dpi, any other name an SVG document.
std::string rendered_plot(const Settings &settings, Progress &progress) {
  const analysis::LineChart chart = power_chart(settings, progress);
  return settings.plan.plot.ends_with(".png") ? analysis::render_png(chart)
                                              : analysis::render_svg(chart);
}

} // namespace

// Table and plot are both written out in full before either is given its name, so that a
// failure of one leaves the earlier files of both as they were.
int run_plan(const Settings &settings) {
  refuse_plans_beyond_any_cohort(settings);
  OutputFile output(settings.output);
  Progress progress;
  std::optional<OutputFile> plot;
  if (!settings.plan.plot.empty()) {
    plot.emplace(settings.plan.plot);
    plot->write(rendered_plot(settings, progress));
    plot->finish();
  }
  TableWriter writer(output, settings.format, settings.numbers);
  write_plan_table(writer, settings, progress);
  progress.erase();
  writer.finish();
  output.commit();
  if (plot) {
    plot->commit();
  }
  return 0;
}

} // namespace cli
