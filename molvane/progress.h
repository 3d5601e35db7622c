// What molvane prints while it searches: `o` lines as the upper bound improves and `c` lines with both
// bounds, each at a modest rate so that a long search never floods the output. Every line goes out in one
// write, so that lines never interleave with the final answer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "maxsat_core/instance.h"

namespace molvane {

class Progress {
 public:
  void comment(const std::string& text);  // "c TEXT", each line of it
  void improved(maxsat::Cost upper);
  void bounds(maxsat::Cost lower, std::optional<maxsat::Cost> upper, bool force = false);

 private:
  using Clock = std::chrono::steady_clock;
  void print_cost_line(Clock::time_point now);

  Clock::time_point start_ = Clock::now();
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
