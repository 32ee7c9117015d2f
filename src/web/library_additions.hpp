// What the command line uses of C++20 and Debian's Emscripten (3.1.6, its C++ library of
// LLVM 13) lacks: std::bit_cast, std::jthread, and std::to_chars (with a precision, and the
// shortest) and std::from_chars for doubles, given here in the standard's terms (the last two by
// the C library's exact formatting and correctly rounded reading, which the standard defines them
// by). The web build includes this header before every source (src/web/web_build.cmake); a C++
// library that has them keeps its own.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace std {

// As printf's %.*f, %.*e and %.*g in the C locale.
inline to_chars_result to_chars(char *first, char *last, double value, chars_format format,
                                int precision) {
  const char *conversion = format == chars_format::fixed        ? "%.*f"
                           : format == chars_format::scientific ? "%.*e"
                           : format == chars_format::hex        ? "%.*a"
                                                                : "%.*g";
  // The longest is a fixed double: 309 digits before the point.
  array<char, 400> text{};
  const int length = snprintf(text.data(), text.size(), conversion, precision, value);
  if (length < 0 || static_cast<size_t>(length) >= text.size() || length > last - first) {
    return {last, errc::value_too_large};
  }
  memcpy(first, text.data(), static_cast<size_t>(length));
  return {first + length, errc{}};
}

// The shortest text that reads back as the same double, as the standard's to_chars without a
// format: the fewest significant digits that round-trip, written in fixed or in scientific
// notation, whichever is shorter (fixed on a tie); inf, -inf and nan as printf spells them.
inline to_chars_result to_chars(char *first, char *last, double value) {
  array<char, 400> text{};
  if (!isfinite(value)) {
    const int length = snprintf(text.data(), text.size(), "%g", value);
    if (length > last - first) {
      return {last, errc::value_too_large};
    }
    memcpy(first, text.data(), static_cast<size_t>(length));
    return {first + length, errc{}};
  }
  // The shortest digits: "d.ddde+XX" with the fewest digits that read back as value.
  int precision = 0;
  for (; precision < 17; ++precision) {
    snprintf(text.data(), text.size(), "%.*e", precision, value);
    if (strtod(text.data(), nullptr) == value) {
      break;
    }
  }
  snprintf(text.data(), text.size(), "%.*e", precision, value);
  const string scientific(text.data());
  const bool negative = scientific[0] == '-';
  const size_t e = scientific.find('e');
  string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') {
      digits.push_back(scientific[i]);
    }
  }
  const int exponent = atoi(scientific.c_str() + e + 1);
  const int count = static_cast<int>(digits.size());
  string fixed = negative ? "-" : "";
  if (exponent < 0) {
    fixed += "0." + string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    // A whole number: of the texts of this length, the value's own digits come nearest.
    snprintf(text.data(), text.size(), "%.0f", value);
    fixed = text.data();
  } else {
    fixed += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<size_t>(exponent + 1));
  }
  const string &shortest = fixed.size() <= scientific.size() ? fixed : scientific;
  if (static_cast<ptrdiff_t>(shortest.size()) > last - first) {
    return {last, errc::value_too_large};
  }
  memcpy(first, shortest.data(), shortest.size());
  return {first + shortest.size(), errc{}};
}

// As strtod, less what from_chars does not take: leading blanks, a plus sign, a hexadecimal
// prefix (of "0x1" only the 0 is read). A value beyond the range of double (one that strtod
// gives as infinite or as zero) is out of range and leaves value as it was.
inline from_chars_result from_chars(const char *first, const char *last, double &value,
                                    chars_format = chars_format::general) {
  const char *digits = first != last && *first == '-' ? first + 1 : first;
  if (digits == last || *digits == '+' || *digits == '-' ||
      isspace(static_cast<unsigned char>(*digits)) != 0) {
    return {first, errc::invalid_argument};
  }
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = digits == first ? 0.0 : -0.0;
    return {digits + 1, errc{}};
  }
  const string text(first, last);
  char *end = nullptr;
  errno = 0;
  const double read = strtod(text.c_str(), &end);
  if (end == text.c_str()) {
    return {first, errc::invalid_argument};
  }
  const char *const read_end = first + (end - text.c_str());
  if (errno == ERANGE && (isinf(read) || read == 0.0)) {
    return {read_end, errc::result_out_of_range};
  }
  value = read;
  return {read_end, errc{}};
}

template <class To, class From> constexpr To bit_cast(const From &from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

} // namespace std
#endif

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_jthread)
#include <thread>
#include <utility>

namespace std {

// A thread joined when it is destroyed or replaced; the command line never asks it to stop,
// so it has no stop token.
class jthread {
public:
  jthread() noexcept = default;
  template <class Function, class... Arguments,
            class = enable_if_t<!is_same_v<remove_cvref_t<Function>, jthread>>>
  explicit jthread(Function &&function, Arguments &&...arguments)
      : thread_(std::forward<Function>(function), std::forward<Arguments>(arguments)...) {}
  jthread(jthread &&) noexcept = default;
  jthread &operator=(jthread &&other) noexcept {
    join_if_joinable();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~jthread() { join_if_joinable(); }

  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }

private:
  void join_if_joinable() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  thread thread_;
};

} // namespace std
#endif
