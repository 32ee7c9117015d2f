// Evaluating the data file's records ahead, on a second thread.
//
// In the data-file mode every record has the same zalpha and theoretical SMR, and its
// evaluation is a function of its four inputs alone. While the main thread reads, edits and
// writes, the record layer's look-ahead scan reads on in the data file (a regular file only)
// and hands over the first two values of each line; they are evaluated on the scan's thread
// into a pool, each result kept with its four inputs. The main thread takes a result from the
// pool only when its inputs are, bit for bit, the ones it has just read itself; any other
// record it evaluates as it always has. The results, and so every byte, are the same either
// way.
//
// Owns the pool, a ring of evaluations bounded in size (the scan waits for room), and the scan
// that feeds it. Called by the dialogue, from the main thread.
#pragma once

#include "stats/fault.hpp"
#include "stats/study_record.hpp"

#include <memory>
#include <optional>

namespace dialogue {

class EvaluationAhead {
public:
  EvaluationAhead();
  ~EvaluationAhead(); // stops
  EvaluationAhead(const EvaluationAhead &) = delete;
  EvaluationAhead &operator=(const EvaluationAhead &) = delete;

  // Starts evaluating ahead in the regular file connected to the unit, from its start, with
  // the record's zalpha and theoretical SMR; does nothing for any other file. Evaluation ahead
  // already under way is stopped first.
  void start(int unit, const stats::StudyRecord &record);

  // Stops evaluating ahead: on return the second thread no longer reads the file or the pool.
  void stop();

  // Gives the record just read its results: from the pool when they were evaluated ahead for
  // these very inputs, otherwise by evaluating it here. Returns the fault of a record that
  // cannot be evaluated (never one of the second thread's), for the dialogue to report.
  [[nodiscard]] std::optional<stats::Fault> evaluate_record_read(stats::StudyRecord &record);

private:
  class Pool;
  std::unique_ptr<Pool> pool_;
};

} // namespace dialogue
