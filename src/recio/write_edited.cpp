#include "recio/write_edited.hpp"

#include "recio/layout_reader.hpp"
#include "recio/real_field.hpp"
#include "recio/record_builder.hpp"
#include "recio/runtime_error.hpp"

#include <cstddef>
#include <cstdint>

namespace recio {
namespace {

void write_literal(RecordBuilder &record, const Descriptor &literal) {
  for_each_literal_char(literal, [&record](char c) { record.write_character(c); });
}

// Fw.d: the text right-justified in w characters, its leading blanks owed; w asterisks when
// the text does not fit.
void write_real_field(RecordBuilder &record, float value, const Descriptor &field) {
  const RealText text(value, field.decimals);
  const std::int64_t width = field.number;
  if (text.length() > width) {
    for (std::int64_t column = 0; column < width; ++column) {
      record.write_character('*');
    }
    return;
  }
  record.owe_blanks(width - text.length());
  text.write([&record](char c) { record.write_character(c); });
}

enum class Step { go_on, stop, invalid_layout };

// Carries out one descriptor; values are taken from next_value on.
Step carry_out(const Descriptor &descriptor, RecordBuilder &record, std::span<const float> values,
               std::size_t &next_value) {
  const bool value_left = next_value < values.size();
  switch (descriptor.kind) {
  case DescriptorKind::literal:
    write_literal(record, descriptor);
    return Step::go_on;
  case DescriptorKind::new_record:
    record.finish_record();
    return Step::go_on;
  case DescriptorKind::column:
    record.move_to_column(descriptor.number);
    return Step::go_on;
  case DescriptorKind::skip:
    record.skip_columns(descriptor.number);
    return Step::go_on;
  case DescriptorKind::real_field:
    if (!value_left) {
      return Step::stop;
    }
    write_real_field(record, values[next_value++], descriptor);
    return Step::go_on;
  case DescriptorKind::character_field:
    // A fields are for reading; a value meeting one is a fault of the layout.
    return value_left ? Step::invalid_layout : Step::stop;
  case DescriptorKind::end:
    return Step::stop;
  case DescriptorKind::malformed:
    break;
  }
  return Step::invalid_layout;
}

} // namespace

void write_edited(int unit, std::string_view layout, std::span<const float> values) {
  write_records(unit, [&](const OutputTarget &target, RecordBuilder &record) {
    LayoutReader reader(layout);
    std::size_t next_value = 0;
    for (;;) {
      const Step step = carry_out(reader.next(), record, values, next_value);
      if (step == Step::invalid_layout) {
        // The record under construction is not shown; records finished before it were.
        report_io_error(error_number::invalid_layout, StatementKind::write, target.name);
      }
      if (step == Step::stop) {
        break;
      }
    }
    record.finish_record();
  });
}

} // namespace recio
