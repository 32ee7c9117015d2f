// The decimal text of a unit number, as reports and the blank-name prompt show it.
//
// Owns that one conversion; anyone in recio may use it.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace recio {

class UnitNumberText {
public:
  explicit UnitNumberText(int unit_number) {
    length_ = static_cast<std::size_t>(
        std::to_chars(digits_.data(), digits_.data() + digits_.size(), unit_number).ptr -
        digits_.data());
  }
  std::string_view view() const { return {digits_.data(), length_}; }

private:
  std::array<char, 12> digits_{}; // a sign and ten digits
  std::size_t length_ = 0;
};

} // namespace recio
