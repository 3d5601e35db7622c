/*
 * Throttles what a search reports. Both entry points record the newest bound first and then decide
 * whether enough time has passed to print, so a skipped line loses no state. `improved` prints a
 * cost line when one is allowed and hands on to `bounds`, which also prints a cost line left over
 * from earlier. Quiet mode is checked only where text would go out, so the bookkeeping runs the
 * same either way.
 */
#include "molvane/progress.h"

#include <cstdio>

#include "maxsat_core/answer_writer.h"
#include "maxsat_core/standard_output.h"

namespace molvane {

namespace {

constexpr auto kCostLineInterval = std::chrono::milliseconds(100);
constexpr auto kBoundsLineInterval = std::chrono::seconds(1);

}  // namespace

std::string bounds_text(maxsat::Cost lower, std::optional<maxsat::Cost> upper, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", seconds);
  return "bounds: lower " + maxsat::to_decimal(lower) + ", upper " +
         (upper ? maxsat::to_decimal(*upper) : std::string("none")) + " after " + time + " s";
}

void Progress::comment(const std::string& text) {
  if (quiet_) return;
  std::string lines = "c ";
  for (char c : text) lines += c == '\n' ? std::string("\nc ") : std::string(1, c);
  maxsat::print(lines + "\n");
}

void Progress::improved(maxsat::Cost upper) {
  last_upper_ = upper;
  cost_line_due_ = true;
  const Clock::time_point now = Clock::now();
  // Improvements at 0 ms and 40 ms print only the first; the second stays due, and a `bounds` call
  // at 130 ms prints it.
  if (last_cost_line_ && now - *last_cost_line_ < kCostLineInterval) return;
  print_cost_line(now);
  bounds(last_lower_, upper);
}

// An improvement that came too soon after the previous `o` line is printed with the next line of progress.
void Progress::print_cost_line(Clock::time_point now) {
  last_cost_line_ = now;
  cost_line_due_ = false;
  if (quiet_ || last_cost_shown_ == last_upper_) return;
  last_cost_shown_ = last_upper_;
  maxsat::print(maxsat::cost_line(*last_upper_));
}

void Progress::bounds(maxsat::Cost lower, std::optional<maxsat::Cost> upper, bool force) {
  last_lower_ = lower;
  if (!upper) upper = last_upper_;
  const Clock::time_point now = Clock::now();
  // A line stays due only after the early return in `improved`, which needs `last_cost_line_` set,
  // so the dereference has a value.
  if (cost_line_due_ && now - *last_cost_line_ >= kCostLineInterval) print_cost_line(now);
  if (!force && last_bounds_line_ && now - *last_bounds_line_ < kBoundsLineInterval) return;
  // The closing line repeats nothing the user has just seen.
  const std::pair<maxsat::Cost, std::optional<maxsat::Cost>> shown{lower, upper};
  // Forcing skips the one-second limit but not this comparison.
  if (force && last_bounds_shown_ == shown) return;
  last_bounds_shown_ = shown;
  last_bounds_line_ = now;
  comment(bounds_text(lower, upper, std::chrono::duration<double>(now - start_).count()));
}

}  // namespace molvane
