// What molvane prints while it searches: `o` lines as the upper bound improves and `c` lines with both
// bounds, each at a modest rate so that a long search never floods the output, and never the same `o`
// value twice in a row. Every line goes out in one write, so that lines never interleave with the final
// answer. Quiet, it prints nothing: the answer alone goes out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "maxsat_core/instance.h"

namespace molvane {

class Progress {
 public:
  explicit Progress(bool quiet = false) : quiet_(quiet) {}

  void comment(const std::string& text);  // "c TEXT", each line of it
  void improved(maxsat::Cost upper);
  void bounds(maxsat::Cost lower, std::optional<maxsat::Cost> upper, bool force = false);
  // The last `o` line printed says `cost`: the answer need not say it again.
  bool last_cost_shown_is(maxsat::Cost cost) const { return last_cost_shown_ == cost; }

 private:
  using Clock = std::chrono::steady_clock;
  void print_cost_line(Clock::time_point now);

  const bool quiet_;
  Clock::time_point start_ = Clock::now();
  std::optional<maxsat::Cost> last_cost_shown_;
  std::optional<Clock::time_point> last_cost_line_;
  std::optional<Clock::time_point> last_bounds_line_;
  std::optional<maxsat::Cost> last_upper_;
  bool cost_line_due_ = false;  // last_upper_ is better than the last `o` line printed
  maxsat::Cost last_lower_ = 0;
  std::optional<std::pair<maxsat::Cost, std::optional<maxsat::Cost>>> last_bounds_shown_;
};

// "lower L, upper U" (upper "none" when there is no model yet), with the time since start.
std::string bounds_text(maxsat::Cost lower, std::optional<maxsat::Cost> upper, double seconds);

}  // namespace molvane
