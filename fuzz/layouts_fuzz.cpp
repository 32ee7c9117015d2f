// Fuzz target: layouts and F editing, written to a file unit.
//
// Input: one selector byte, then either
// - (even selector) four bytes of a 32-bit real and two bytes giving w and d: the record written
//   by "(Fw.d)" must be exactly the field that an independent F editing below gives, ended by
//   CR LF; or
// - (odd selector) a byte giving how many values, then a layout: the write ends with its records
//   or with report F6099; when it ends with its records and the layout holds no CR or LF, the
//   file is whole records, each ended by CR LF.
#include "fuzz_support.hpp"

#include "recio/output/write_edited.hpp"
#include "recio/units/named_files.hpp"
#include "recio/units/units.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace fuzz_support;

namespace {

constexpr int results_unit = 1;
constexpr const char *file_name = "records.txt";

// ---- An independent F editing, from the exact binary value ----

// |x| = 0.DIGITS x 10^exponent, with every digit of the exact value.
struct ExactDecimal {
  std::string digits; // no leading zeros; empty for zero
  int exponent = 0;
};

// Multiplies a little-endian decimal number by a small factor.
void multiply(std::vector<int> &number, int factor) {
  int carry = 0;
  for (int &digit : number) {
    const int product = digit * factor + carry;
    digit = product % 10;
    carry = product / 10;
  }
  while (carry > 0) {
    number.push_back(carry % 10);
    carry /= 10;
  }
}

ExactDecimal exact_decimal(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xFFU);
  std::uint32_t mantissa = bits & 0x7FFFFFU;
  int power_of_two = biased == 0 ? -149 : biased - 150;
  if (biased != 0) {
    mantissa |= 0x800000U;
  }
  ExactDecimal result;
  if (mantissa == 0) {
    return result;
  }
  std::vector<int> number;
  for (std::uint32_t m = mantissa; m > 0; m /= 10) {
    number.push_back(static_cast<int>(m % 10));
  }
  // m x 2^k: doubled k times, or for k < 0 multiplied by 5^-k and shifted -k places.
  for (int step = 0; step < std::abs(power_of_two); ++step) {
    multiply(number, power_of_two > 0 ? 2 : 5);
  }
  for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
    result.digits.push_back(static_cast<char>('0' + *digit));
  }
  result.exponent = static_cast<int>(number.size()) + std::min(power_of_two, 0);
  return result;
}

// Rounds to 17 significant digits, ties to even, and pads to 17.
void round_to_17(ExactDecimal &decimal) {
  std::string &d = decimal.digits;
  if (d.size() > 17) {
    const bool above_half =
        d[17] > '5' || (d[17] == '5' && d.find_first_not_of('0', 18) != std::string::npos);
    const bool tie = d[17] == '5' && !above_half;
    d.resize(17);
    if (above_half || (tie && (d[16] - '0') % 2 == 1)) {
      int index = 16;
      while (index >= 0 && d[static_cast<std::size_t>(index)] == '9') {
        d[static_cast<std::size_t>(index--)] = '0';
      }
      if (index < 0) {
        d.insert(d.begin(), '1');
        d.resize(17);
        ++decimal.exponent;
      } else {
        ++d[static_cast<std::size_t>(index)];
      }
    }
  }
  d.resize(17, '0');
}

// The text of x edited by Fw.d (before right-justification).
std::string f_text(float value, int decimals) {
  ExactDecimal decimal = exact_decimal(value);
  const bool zero = decimal.digits.empty();
  bool negative = !zero && std::signbit(value);
  round_to_17(decimal);
  int integer_digits = zero ? 0 : decimal.exponent;
  int keep = zero ? decimals : decimal.exponent + decimals;
  std::string kept;
  if (!zero && decimal.exponent < -decimals) {
    integer_digits = -decimals;
    keep = 0;
    negative = false;
  } else {
    const int cut = std::min(keep, 7);
    kept = decimal.digits.substr(0, static_cast<std::size_t>(cut));
    if (decimal.digits[static_cast<std::size_t>(cut)] >= '5') {
      if (cut == 0) {
        kept = "1";
        ++integer_digits;
        ++keep;
      } else {
        int index = cut - 1;
        while (index >= 0 && kept[static_cast<std::size_t>(index)] == '9') {
          kept[static_cast<std::size_t>(index--)] = '0';
        }
        if (index < 0) {
          kept.insert(kept.begin(), '1');
          ++integer_digits;
          ++keep;
        } else {
          ++kept[static_cast<std::size_t>(index)];
        }
      }
    }
    if (kept.find_first_not_of('0') == std::string::npos) {
      negative = false;
    }
  }
  const auto digit = [&kept](int index) {
    return index < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(index)] : '0';
  };
  std::string text = negative ? "-" : "";
  for (int index = 0; index < integer_digits; ++index) {
    text.push_back(digit(index));
  }
  if (integer_digits == 0 && keep == 0) {
    text.push_back('0');
  }
  text.push_back('.');
  text.append(static_cast<std::size_t>(std::max(-integer_digits, 0)), '0');
  for (int index = std::max(integer_digits, 0); index < keep; ++index) {
    text.push_back(digit(index));
  }
  return text;
}

std::string f_field(float value, int width, int decimals) {
  if (!std::isfinite(value)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  const std::string text = f_text(value, decimals);
  if (static_cast<int>(text.size()) > width) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// ---- The two checks ----

// Writes by the layout to the file unit and closes it; false when a report ended the write.
bool write_to_file(std::string_view layout, std::span<const float> values) {
  try {
    recio::open_unit(results_unit, file_name);
    recio::write_edited(results_unit, layout, values);
    recio::close_unit(results_unit, recio::CloseStatus::keep);
    return true;
  } catch (const RunEnded &) {
    return false;
  }
}

void check_f_editing(const std::uint8_t *data) {
  float value = 0.0F;
  std::memcpy(&value, data, sizeof value);
  const int width = 1 + data[4] % 60;
  const int decimals = data[5] % 48;
  const std::string layout = "(F" + std::to_string(width) + "." + std::to_string(decimals) + ")";
  const std::array<float, 1> values{value};
  check(write_to_file(layout, values), "F editing reported a fault");
  const std::string written = read_scratch_file(file_name);
  if (written != f_field(value, width, decimals) + "\r\n") {
    std::fprintf(stderr, "value %.9g layout %s\nwritten  [%s]\nexpected [%s]\n",
                 static_cast<double>(value), layout.c_str(), written.c_str(),
                 f_field(value, width, decimals).c_str());
    check(false, "F editing differs from the independent editing");
  }
}

void check_layout(std::uint8_t value_count, std::string_view layout) {
  constexpr std::array<float, 8> samples{1.64F, -0.5F, 0.0F, 1e30F, -1e-30F, 99.99F, 2.675F, 7.0F};
  std::vector<float> values;
  for (std::uint8_t index = 0; index < value_count % 12; ++index) {
    values.push_back(samples[index % samples.size()]);
  }
  const bool completed = write_to_file(layout, values);
  const std::string written = read_scratch_file(file_name);
  if (!completed || layout.find_first_of("\r\n") != std::string_view::npos) {
    return;
  }
  check(written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0,
        "the last record does not end with CR LF");
  for (std::size_t at = written.find('\n'); at != std::string::npos;
       at = written.find('\n', at + 1)) {
    check(at > 0 && written[at - 1] == '\r', "a line feed without its carriage return");
  }
  for (std::size_t at = written.find('\r'); at != std::string::npos;
       at = written.find('\r', at + 1)) {
    check(at + 1 < written.size() && written[at + 1] == '\n', "a lone carriage return");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  if (data[0] % 2 == 0) {
    if (size >= 7) {
      check_f_editing(data + 1);
    }
  } else {
    check_layout(data[1], as_text(data + 2, size - 2));
  }
  end_run_in_process();
  return 0;
}
