// The classic method reads O and E exactly as the dialogue reads its data file: the same
// free-format numbers, text to double to float, a fraction of O taken as it is.
#include "cli/tables/table_reader.hpp"

#include "recio/input/read_free.hpp"
#include "recio/units/named_files.hpp"
#include "support/recio_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace cli {
namespace {

constexpr int data_unit = 10;

struct Counts {
  float observed = 0.0F;
  float expected = 0.0F;
};

// O and E of every record of the file, as the dialogue's data-file mode reads them.
std::vector<Counts> read_by_the_dialogue(const std::string &path) {
  recio::open_unit(data_unit, path, recio::OpenStatus::old);
  std::vector<Counts> records;
  Counts counts;
  const std::array<float *, 2> items{&counts.observed, &counts.expected};
  while (recio::read_free(data_unit, items, recio::AtEndOfFile::return_status) ==
         recio::read_complete_status) {
    records.push_back(counts);
  }
  return records;
}

// O and E of every record of the file, as the classic method reads them; no line is refused.
std::vector<Counts> read_by_the_classic_method(const std::string &path) {
  std::FILE *error_stream = std::tmpfile();
  InputErrors errors(error_stream);
  std::vector<Counts> records;
  {
    TableReader reader(path, errors, true);
    TableRecord record;
    while (reader.next(record)) {
      records.push_back({record.observed_32, record.expected_32});
    }
  }
  EXPECT_EQ(errors.count(), 0U);
  std::fclose(error_stream);
  return records;
}

class ClassicReading : public recio_test::RecioTest {
protected:
  // Both readers on the same lines, value for value, bit for bit.
  void expect_the_dialogues_values(const std::string &lines, std::size_t record_count) {
    const std::string path = dir_.file("counts.txt");
    recio_test::write_file(path, lines);
    const std::vector<Counts> dialogue = read_by_the_dialogue(path);
    const std::vector<Counts> classic = read_by_the_classic_method(path);
    ASSERT_EQ(dialogue.size(), record_count);
    ASSERT_EQ(classic.size(), record_count);
    std::size_t differences = 0;
    for (std::size_t i = 0; i < record_count && differences < 10; ++i) {
      const bool same = std::bit_cast<std::uint32_t>(dialogue[i].observed) ==
                            std::bit_cast<std::uint32_t>(classic[i].observed) &&
                        std::bit_cast<std::uint32_t>(dialogue[i].expected) ==
                            std::bit_cast<std::uint32_t>(classic[i].expected);
      if (!same) {
        ++differences;
        ADD_FAILURE() << "record " << i + 1 << " (" << line_of(lines, i) << "): dialogue "
                      << dialogue[i].observed << " " << dialogue[i].expected << ", classic "
                      << classic[i].observed << " " << classic[i].expected;
      }
    }
  }

  static std::string line_of(const std::string &lines, std::size_t index) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i) {
      begin = lines.find('\n', begin) + 1;
    }
    return lines.substr(begin, lines.find('\n', begin) - begin);
  }

  recio_test::TempDir dir_;
};

// E halfway between 1 and the next float, to 17 digits: text to double gives the tie, which
// rounds to even (1); straight to float it would be 1.0000001. "1.5-3" and "2d1" are the
// dialogue's exponents; O = 2.5 is taken as 2.5 (the figures use its whole part).
TEST_F(ClassicReading, TheDialoguesSpellings) {
  expect_the_dialogues_values("1 1.0000000596046448\n"
                              "2.5 1.5-3\n"
                              "2d1 +1.25D+1\n"
                              "+3. .5e-2\n"
                              "007 16777217\n",
                              5);
}

// A fixed-seed table of random spellings of the grammar (signs, points, the four exponent
// letters and the bare signed exponent), and of values halfway between two floats to 17 digits.
std::string random_spellings(std::size_t record_count) {
  std::mt19937 random(20261213);
  const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  const auto digits = [&](std::uint32_t count, bool first_nonzero) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
      text += static_cast<char>('0' + (i == 0 && first_nonzero ? 1 + below(9) : below(10)));
    }
    return text;
  };
  const auto spelling = [&] {
    if (below(3) == 0) { // halfway between two adjacent floats from 1e-6 to 1e9
      const float low = std::ldexp(1.0F + static_cast<float>(below(1U << 23)) / 8388608.0F,
                                   static_cast<int>(below(50)) - 20);
      const double halfway =
          (static_cast<double>(low) + static_cast<double>(std::nextafter(low, 2.0F * low))) / 2;
      std::array<char, 40> text{};
      std::snprintf(text.data(), text.size(), "%.17g", halfway);
      return std::string(text.data());
    }
    std::string text = below(4) == 0 ? "+" : "";
    const std::uint32_t whole = below(5);
    text += whole == 0 ? "" : digits(whole, true);
    if (whole == 0 || below(2) == 0) {
      text += "." + digits(1 + below(12), whole == 0);
    }
    // Exponents keep O and E within the table's range: at most 1e9, at least 1e-26.
    const bool negative_exponent = below(2) == 0;
    const std::string exponent = std::to_string(negative_exponent ? below(26) : below(6));
    const std::uint32_t exponent_form = below(4);
    if (exponent_form == 1) {
      text += std::string(1, "EeDd"[below(4)]) +
              (negative_exponent ? "-"
               : below(2) == 0   ? "+"
                                 : "") +
              exponent;
    } else if (exponent_form == 2) {
      text += (negative_exponent ? "-" : "+") + exponent; // the bare signed exponent
    }
    return text;
  };
  std::string lines;
  for (std::size_t i = 0; i < record_count; ++i) {
    lines += spelling() + " " + spelling() + "\n";
  }
  return lines;
}

TEST_F(ClassicReading, RandomSpellingsValueForValue) {
  constexpr std::size_t record_count = 100000;
  expect_the_dialogues_values(random_spellings(record_count), record_count);
}

// Only O and E are read as the dialogue reads them: a label such as "40-49", a number to the
// dialogue (40e-49), stays a label, and a header is still told from a record.
TEST(ClassicLabels, StayLabels) {
  test_support::TempDir dir;
  for (const std::string table : {"Lung 40-49 30 2d1\n", "age,O,E\n40-49,30,2d1\n"}) {
    const std::string path = dir.file("t.txt");
    test_support::write_file(path, table);
    std::FILE *error_stream = std::tmpfile();
    InputErrors errors(error_stream);
    TableReader reader(path, errors, true);
    TableRecord record;
    ASSERT_TRUE(reader.next(record)) << table;
    EXPECT_EQ(record.labels.back(), "40-49");
    EXPECT_EQ(record.observed_32, 30.0F);
    EXPECT_EQ(record.expected_32, 20.0F);
    EXPECT_EQ(errors.count(), 0U) << table;
    std::fclose(error_stream);
  }
}

} // namespace
} // namespace cli
