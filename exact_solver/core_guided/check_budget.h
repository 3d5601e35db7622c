// The work (SatOracle::work_done()) that the solves of core minimisation ("checks") may still spend: they
// earn a share of the work the search does to find each core, so that where cores come cheaply, checks
// cannot take over.
#pragma once

#include <cstdint>

namespace molvane {

class CheckBudget {
 public:
  // `work_now`: the SAT solver's work so far, which earns nothing.
  explicit CheckBudget(std::int64_t work_now) : work_at_last_core_(work_now) {}

  // A core was found: the work since the last one earns its share.
  void earn(std::int64_t work_now);
  // The core's checks are done: the work until the next core earns the next share.
  void restart(std::int64_t work_now) { work_at_last_core_ = work_now; }
  void spend(std::int64_t work) { work_left_ -= static_cast<double>(work); }
  bool left() const { return work_left_ > 0; }

 private:
  double work_left_ = 0;
  std::int64_t work_at_last_core_;
};

}  // namespace molvane
