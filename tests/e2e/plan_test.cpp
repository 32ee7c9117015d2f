// Whole runs of the planning mode: the tables, the plans put back into a batch table, the
// errors, and the power-curve plot rendered to a picture and looked at pixel by pixel.
#include "e2e_support.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

TEST(Plan, AnswersEachQuestionInItsColumns) {
  WorkDir dir;
  const RunResult needed = run_piped(dir, "", {"--plan", "--smr", "1.5,2", "--power", "0.8"});
  EXPECT_EQ(needed.out, "zalpha,power,SMR,E_sqrt,E_exact\n"
                        "1.64,0.8,1.5,30.4812,30.1351\n"
                        "1.64,0.8,2,8.97351,9.06255\n");
  EXPECT_EQ(needed.exit_status, 0);
  const RunResult detectable = run_piped(dir, "", {"--plan", "--expected", "20", "--power", "0.8"});
  EXPECT_EQ(detectable.out, "zalpha,power,E,SMR_sqrt,SMR_exact\n"
                            "1.64,0.8,20,1.63189,1.67041\n");
  const RunResult table = run_piped(
      dir, "",
      {"--plan", "--expected", "5,10", "--smr", "2", "--zalpha", "1.64", "--format", "tsv"});
  EXPECT_EQ(table.out, "zalpha\tE\tSMR\tpower\tpower_exact\n"
                       "1.64\t5\t2\t0.58411\t0.54207\n"
                       "1.64\t10\t2\t0.836387\t0.843487\n");
}

// --exact-safe adds the E from which the exact power stays at the target, beside the first E
// that reaches it (E = 9.06255 reaches 0.8 for SMR 2, but the power falls back below it where
// the critical count steps up, until 10.1689).
TEST(Plan, ExactSafeBesideExact) {
  WorkDir dir;
  const RunResult safe = run_piped(
      dir, "", {"--plan", "--smr", "2", "--power", "0.8", "--exact-safe", "--test", "exact,sqrt"});
  EXPECT_EQ(safe.out, "zalpha,power,SMR,E_exact,E_exact_safe,E_sqrt\n"
                      "1.64,0.8,2,9.06255,10.1689,8.97351\n");
  EXPECT_EQ(safe.exit_status, 0);
}

// An SMR below 1 plans for a deficit: the E needed to detect a protective effect, and a power
// table by the tests of a deficit (the exact test's E is the mpmath walk's 19.4197).
TEST(Plan, DeficitsArePlannedInTheirDirection) {
  WorkDir dir;
  const RunResult needed = run_piped(dir, "", {"--plan", "--smr", "0.5,2", "--power", "0.8"});
  EXPECT_EQ(needed.out, "zalpha,power,SMR,E_sqrt,E_exact\n"
                        "1.64,0.8,0.5,17.947,19.4197\n"
                        "1.64,0.8,2,8.97351,9.06255\n");
  const RunResult table = run_piped(dir, "", {"--plan", "--expected", "20", "--smr", "0.5"});
  EXPECT_EQ(table.out, "zalpha,E,SMR,power,power_exact\n"
                       "1.64,20,0.5,0.836387,0.791556\n");
}

// --alpha gives the test's level instead of the deviate; --decimals writes the figures with
// fixed places.
TEST(Plan, AlphaForTheLevelAndDecimalsForTheFigures) {
  WorkDir dir;
  const RunResult alpha =
      run_piped(dir, "", {"--plan", "--alpha", "0.025", "--smr", "2", "--power", "0.8"});
  EXPECT_EQ(alpha.err, "");
  const RunResult zalpha = run_piped(
      dir, "", {"--plan", "--zalpha", "1.959963984540054", "--smr", "2", "--power", "0.8"});
  EXPECT_EQ(alpha.out, zalpha.out);
  EXPECT_EQ(alpha.out.rfind("zalpha,power,SMR,E_sqrt,E_exact\n1.95996,0.8,2,11.4367,", 0), 0U)
      << alpha.out;
  const RunResult decimals =
      run_piped(dir, "", {"--plan", "--expected", "5,10", "--smr", "2", "--decimals", "3"});
  // The values given are written as given; zalpha and the answers in the style asked for.
  EXPECT_EQ(decimals.out, "zalpha,E,SMR,power,power_exact\n"
                          "1.640,5,2,0.584,0.542\n"
                          "1.640,10,2,0.836,0.843\n");
  const RunResult digits =
      run_piped(dir, "", {"--plan", "--expected", "12.5", "--smr", "1.25", "--digits", "2"});
  EXPECT_EQ(digits.out, "zalpha,E,SMR,power,power_exact\n"
                        "1.6,12.5,1.25,0.21,0.16\n");
  const RunResult warned =
      run_piped(dir, "", {"--plan", "--expected", "5", "--smr", "2", "--zalpha", "0.1"});
  EXPECT_EQ(warned.err,
            "smrpower: warning: --zalpha is a normal deviate; for a level use --alpha\n");
  EXPECT_EQ(warned.exit_status, 0);
}

// The planned E, put back into a batch table as a record's expected count, gives the planned
// power: by the formula exactly, by the exact test from E_exact on.
TEST(Plan, ThePlannedStudyPutBackIntoABatchTableHasThePlannedPower) {
  WorkDir dir;
  const RunResult plan =
      run_piped(dir, "", {"--plan", "--smr", "1.5", "--power", "0.8", "--digits", "17"});
  ASSERT_EQ(plan.exit_status, 0) << plan.err;
  const auto planned = cells_of(lines_of(plan.out).at(1));
  dir.write("study.csv", "O,E\n0," + planned.at(3) + "\n0," + planned.at(4) + "\n");
  const RunResult table =
      run_piped(dir, "", {"--table", "study.csv", "--smr", "1.5", "--digits", "17"});
  ASSERT_EQ(table.exit_status, 0) << table.err;
  const auto lines = lines_of(table.out);
  ASSERT_EQ(lines.size(), 3U);
  // O,E,SMR,lower,upper,p_one_sided,p_two_sided,p_mid_two_sided,zpower,power,power_exact
  EXPECT_NEAR(std::stod(cells_of(lines[1]).at(9)), 0.8, 1e-12);
  EXPECT_GE(std::stod(cells_of(lines[2]).at(10)), 0.8);
  EXPECT_NEAR(std::stod(cells_of(lines[2]).at(10)), 0.8, 1e-12);
}

struct PlanErrorCase {
  std::string name;
  std::vector<std::string> args;
  std::string err;
};

std::ostream &operator<<(std::ostream &os, const PlanErrorCase &c) { return os << c.name; }

class PlanErrors : public ::testing::TestWithParam<PlanErrorCase> {};

TEST_P(PlanErrors, ReportOnStandardErrorWithStatusTwo) {
  const PlanErrorCase &c = GetParam();
  WorkDir dir;
  std::vector<std::string> args{"--plan"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"--output", "plan.csv"});
  const RunResult result = run_piped(dir, "", args);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(dir.exists("plan.csv"));
  EXPECT_FALSE(dir.exists("p.svg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanErrors,
    ::testing::Values(
        PlanErrorCase{"OneQuestionOnly",
                      {"--smr", "2"},
                      "smrpower: --plan takes two of --smr, --expected and --power\n"},
        PlanErrorCase{"AllThree",
                      {"--smr", "2", "--expected", "5", "--power", "0.8"},
                      "smrpower: --plan takes two of --smr, --expected and --power\n"},
        PlanErrorCase{"NoEffectToDetect",
                      {"--smr", "1.5,1", "--power", "0.8"},
                      "smrpower: --smr must be a positive number other than 1 to plan a study for "
                      "it, found 1\n"},
        PlanErrorCase{"DeficitByAnotherTest",
                      {"--smr", "0.5", "--power", "0.8", "--test", "sqrt,mid-p"},
                      "smrpower: --smr 0.5 plans a deficit, by the tests sqrt and exact only, not "
                      "mid-p\n"},
        PlanErrorCase{"PowerBelowTheLevel",
                      {"--smr", "2", "--power", "0.05"},
                      "smrpower: --power must be above the test's level alpha = 0.0505026 and "
                      "below 1, found 0.05\n"},
        PlanErrorCase{"NotAList",
                      {"--expected", "5;10", "--smr", "2"},
                      "smrpower: --expected: expected a number, found \"5;10\"\n"},
        PlanErrorCase{"ExpectedNotPositive",
                      {"--expected", "5,0", "--smr", "2"},
                      "smrpower: --expected must be at least 1e-298, at most 1e10, found 0\n"},
        PlanErrorCase{"ExpectedTooSmall",
                      {"--expected", "1e-300", "--smr", "2"},
                      "smrpower: --expected must be at least 1e-298, at most 1e10, found 1e-300\n"},
        PlanErrorCase{"TooLargeAStudy",
                      {"--smr", "1.0001", "--power", "0.8"},
                      "smrpower: --smr 1.0001 needs more than 10^6 expected deaths\n"},
        PlanErrorCase{"PlotWithoutAPowerTable",
                      {"--smr", "2", "--power", "0.8", "--plot", "p.svg"},
                      "smrpower: --plot draws a power table: give --expected and --smr\n"},
        PlanErrorCase{"SidedWithoutAlpha",
                      {"--smr", "2", "--power", "0.8", "--sided", "2"},
                      "smrpower: --sided 2 says how to read --alpha: give --alpha (--zalpha is the "
                      "deviate itself)\n"},
        PlanErrorCase{"SidedThree",
                      {"--smr", "2", "--power", "0.8", "--alpha", "0.05", "--sided", "3"},
                      "smrpower: --sided: 3 not in {1,2} (see smrpower --help)\n"},
        PlanErrorCase{"ExactSafeWithoutTheExactTest",
                      {"--smr", "2", "--power", "0.8", "--test", "sqrt", "--exact-safe"},
                      "smrpower: --exact-safe goes with --smr and --power, and the exact test\n"},
        PlanErrorCase{"ExactSafeForAPowerTable",
                      {"--smr", "2", "--expected", "5", "--exact-safe"},
                      "smrpower: --exact-safe goes with --smr and --power, and the exact test\n"},
        PlanErrorCase{"LogEWithoutPlot",
                      {"--expected", "5", "--smr", "2", "--log-e"},
                      "smrpower: --log-e goes with --plot\n"},
        PlanErrorCase{"EmptyList",
                      {"--smr", "2", "--power", ""},
                      "smrpower: --power: expected a number, found \"\"\n"},
        PlanErrorCase{"AlphaAndZalpha",
                      {"--smr", "2", "--power", "0.8", "--zalpha", "2", "--alpha", "0.05"},
                      "smrpower: give --zalpha or --alpha, not both\n"},
        PlanErrorCase{"TableOptions",
                      {"--smr", "2", "--power", "0.8", "--method", "classic"},
                      "smrpower: --method belongs to --table, not --plan\n"},
        PlanErrorCase{"PlotToStandardOutput",
                      {"--expected", "5", "--smr", "2", "--plot", "-"},
                      "smrpower: --plot needs a file name: standard output takes the table\n"},
        PlanErrorCase{"PlotWithoutAName",
                      {"--expected", "5", "--smr", "2", "--plot", ""},
                      "smrpower: --plot needs a file name, found an empty value\n"},
        PlanErrorCase{"PlotOverTheTable",
                      {"--expected", "5", "--smr", "2", "--plot", "plan.csv"},
                      "smrpower: --plot and --output name the same file\n"},
        PlanErrorCase{"ReadingOptions",
                      {"--smr", "2", "--power", "0.8", "--decimal-comma"},
                      "smrpower: --decimal-comma belongs to --table, not --plan\n"},
        PlanErrorCase{"BothModes",
                      {"--smr", "2", "--power", "0.8", "--table", "x.csv"},
                      "smrpower: --table and --plan are separate modes\n"}));

// Table and plot change together or not at all: a table that cannot be written leaves the
// earlier plot as it was, and two names of one file are refused.
TEST(Plan, TableAndPlotAreCommittedTogether) {
  WorkDir dir;
  dir.write("p.svg", "earlier plot\n");
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(::link(dir.file("p.svg").c_str(), dir.file("table.csv").c_str()), 0);
  const std::map<std::string, std::string> errors_by_output{
      {"folder", "smrpower: folder: cannot write to a folder\n"},
      {"table.csv", "smrpower: --plot and --output name the same file\n"}};
  for (const auto &[output, err] : errors_by_output) {
    const RunResult result = run_piped(
        dir, "",
        {"--plan", "--expected", "5", "--smr", "2", "--plot", "p.svg", "--output", output});
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(dir.read("p.svg"), "earlier plot\n");
    EXPECT_EQ(files_in(dir).size(), 3U);
  }
}

// The curves' colours, the first three of the Okabe-Ito palette.
const std::map<std::string, std::array<int, 3>> okabe_ito_curves{
    {"blue, SMR 1.25", {0x00, 0x72, 0xb2}},
    {"vermillion, SMR 1.5", {0xd5, 0x5e, 0x00}},
    {"bluish green, SMR 2", {0x00, 0x9e, 0x73}}};

// An RGB picture decoded from a PNG file.
struct Picture {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> rgb;
};

Picture read_png(const std::string &path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    picture.rgb.clear();
  }
  return picture;
}

// Pixels within a small distance of the colour (anti-aliasing blends the edges).
std::size_t pixels_near(const Picture &picture, std::array<int, 3> colour) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    int distance = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      distance += std::abs(static_cast<int>(picture.rgb[i + c]) - colour[c]);
    }
    count += distance <= 30 ? 1 : 0;
  }
  return count;
}

// The plot is rendered to a picture by rsvg-convert, as a browser would show it: each curve's
// colour is there in quantity, so are the black axes, and the picture has the plot's size.
TEST(Plan, PlotDrawsOneCurvePerSmrWithAxes) {
  WorkDir dir;
  const RunResult result = run_piped(
      dir, "",
      {"--plan", "--expected", "5,10,20,50", "--smr", "1.25,1.5,2", "--plot", "power.svg"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(lines_of(result.out).size(), 13U);
  const std::string svg = dir.read("power.svg");
  for (const char *text :
       {">SMR 1.25<", ">SMR 1.5<", ">SMR 2<", ">Expected deaths E<", ">Power<", ">exact test<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }

  const std::string command =
      "rsvg-convert '" + dir.file("power.svg") + "' -o '" + dir.file("power.png") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Picture picture = read_png(dir.file("power.png"));
  ASSERT_FALSE(picture.rgb.empty());
  EXPECT_EQ(picture.width, 760U);
  EXPECT_EQ(picture.height, 480U);
  for (const auto &[name, colour] : okabe_ito_curves) {
    EXPECT_GT(pixels_near(picture, colour), 800U) << name;
  }
  EXPECT_GT(pixels_near(picture, {0, 0, 0}), 800U) << "axes and labels";
  EXPECT_EQ(pixels_near(picture, {0xcc, 0x79, 0xa7}), 0U) << "no fourth curve";
}

// The bytes of a PNG file's chunk of the type, empty when it has none.
std::string png_chunk(const std::string &png, const std::string &type) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length =
        (static_cast<std::size_t>(static_cast<unsigned char>(png[at])) << 24) |
        (static_cast<std::size_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
        (static_cast<std::size_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
        static_cast<std::size_t>(static_cast<unsigned char>(png[at + 3]));
    if (png.compare(at + 4, 4, type) == 0) {
      return png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  return "";
}

// Pixels of the colour on one row of the picture.
std::size_t row_pixels_near(const Picture &picture, std::size_t row, std::array<int, 3> colour) {
  Picture line;
  line.width = picture.width;
  line.height = 1;
  const auto first = picture.rgb.begin() + static_cast<std::ptrdiff_t>(row * picture.width * 3);
  line.rgb.assign(first, first + static_cast<std::ptrdiff_t>(picture.width * 3));
  return pixels_near(line, colour);
}

// FILE.png: a picture of 2375 x 1500 pixels that says 300 dpi (11811 pixels a metre), drawn in
// the Okabe-Ito colours, with the target power asked for as a dotted line across the plot: the
// row of power 0.8 (page y 124, pixel 387) holds the line's grey with --power and not without.
TEST(Plan, PngPlotAtThreeHundredDpiMarksTheTarget) {
  WorkDir dir;
  const std::vector<std::string> plan{"--plan", "--expected", "5,10,20,50", "--smr", "1.25,1.5,2"};
  auto with_target = plan;
  with_target.insert(with_target.end(), {"--power", "0.8", "--plot", "target.png"});
  auto without = plan;
  without.insert(without.end(), {"--plot", "plain.png"});
  ASSERT_EQ(run_piped(dir, "", with_target).exit_status, 0);
  ASSERT_EQ(run_piped(dir, "", without).exit_status, 0);
  const Picture target = read_png(dir.file("target.png"));
  ASSERT_FALSE(target.rgb.empty());
  EXPECT_EQ(target.width, 2375U);
  EXPECT_EQ(target.height, 1500U);
  EXPECT_EQ(png_chunk(dir.read("target.png"), "pHYs"),
            std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
  for (const auto &[name, colour] : okabe_ito_curves) {
    EXPECT_GT(pixels_near(target, colour), 5000U) << name;
  }
  const Picture plain = read_png(dir.file("plain.png"));
  ASSERT_FALSE(plain.rgb.empty());
  const std::array<int, 3> target_grey{0x44, 0x44, 0x44};
  EXPECT_GT(row_pixels_near(target, 387, target_grey) + row_pixels_near(target, 388, target_grey),
            300U);
  EXPECT_LT(row_pixels_near(plain, 387, target_grey) + row_pixels_near(plain, 388, target_grey),
            30U);
}

// The title gives the one-sided level, --log-e puts E on decades, the E values asked for are
// marked, and --sided 2 reads --alpha as two tails.
TEST(Plan, PlotTitleLogarithmicEAndTwoSidedLevel) {
  WorkDir dir;
  const RunResult result = run_piped(dir, "",
                                     {"--plan", "--expected", "3,40,400", "--smr", "1.5", "--alpha",
                                      "0.05", "--sided", "2", "--log-e", "--plot", "log.svg"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(lines_of(result.out).at(1).rfind("1.95996,3,1.5,", 0), 0U) << result.out;
  const std::string svg = dir.read("log.svg");
  for (const char *text : {">Power, one-sided alpha = 0.025<", ">1<", ">5<", ">100<", ">1000<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(svg.find(">0<"), svg.rfind(">0<")) << "0 on the power axis only, not on E's";
  // One dashed mark per E asked for, up the whole plot (page y 50 to 420).
  std::size_t marks = 0;
  for (auto at = svg.find("y1=\"50.00\" x2="); at != std::string::npos;
       at = svg.find("y1=\"50.00\" x2=", at + 1)) {
    marks += svg.compare(svg.find("stroke=", at), 25, "stroke=\"#999999\" stroke-w") == 0 ? 1 : 0;
  }
  EXPECT_EQ(marks, 3U);
  const RunResult default_title =
      run_piped(dir, "", {"--plan", "--expected", "5", "--smr", "2", "--plot", "p.svg"});
  EXPECT_NE(dir.read("p.svg").find(">Power, one-sided alpha = 0.0505<"), std::string::npos);
}

} // namespace
} // namespace e2e
