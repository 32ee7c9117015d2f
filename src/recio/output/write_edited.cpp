#include "recio/output/write_edited.hpp"

#include "recio/layouts/layout_cache.hpp"
#include "recio/layouts/layout_reader.hpp"
#include "recio/output/real_field.hpp"
#include "recio/output/record_builder.hpp"
#include "recio/run/runtime_error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace recio {
namespace {

void write_literal(RecordBuilder &record, const Descriptor &literal) {
  for_each_literal_run(literal, [&record](std::string_view run) { record.write_text(run); });
}

// Fw.d: the text right-justified in w characters, its leading blanks owed; w asterisks when
// the text does not fit. The text always follows its blanks, so in the common case the whole
// field is filled in place at once.
void write_real_field(RecordBuilder &record, float value, const Descriptor &field) {
  const RealText text(value, field.decimals);
  const std::int64_t width = field.number;
  const std::int64_t length = text.length();
  if (length > width) {
    record.write_repeated('*', width);
    return;
  }
  const std::span<char> columns = record.take_columns(width);
  if (columns.empty()) {
    record.owe_blanks(width - length);
    text.write_to(record);
    return;
  }
  const auto blanks = static_cast<std::size_t>(width - length);
  std::fill_n(columns.begin(), blanks, ' ');
  std::size_t next = blanks;
  text.write([&columns, &next](char c) {
    if (next < columns.size()) { // always: the text is no longer than the field
      columns[next++] = c;
    }
  });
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

// Carries out the descriptors that next_descriptor() gives, in order, until the write stops.
template <typename NextDescriptor>
void write_by_descriptors(const OutputTarget &target, RecordBuilder &record,
                          NextDescriptor next_descriptor, std::span<const float> values) {
  std::size_t next_value = 0;
  for (;;) {
    const Step step = carry_out(next_descriptor(), record, values, next_value);
    if (step == Step::invalid_layout) {
      // The record under construction is not shown; records finished before it were.
      report_io_error(error_number::invalid_layout, StatementKind::write, target.name);
    }
    if (step == Step::stop) {
      break;
    }
  }
  record.finish_record();
}

} // namespace

void write_edited(int unit, std::string_view layout, std::span<const float> values) {
  const std::span<const Descriptor> pre_read = pre_read_layout(layout);
  write_records(unit, [&](const OutputTarget &target, RecordBuilder &record) {
    if (pre_read.empty()) {
      LayoutReader reader(layout);
      write_by_descriptors(
          target, record, [&reader] { return reader.next(); }, values);
      return;
    }
    // The pre-read list ends with a descriptor that stops the write.
    const Descriptor *next = pre_read.data();
    write_by_descriptors(
        target, record, [&next]() -> const Descriptor & { return *next++; }, values);
  });
}

} // namespace recio
