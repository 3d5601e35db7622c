/*
 * internal() numbers a variable on first sight and carries the sign over; find() only looks it up.
 */
#include "libmolvane/variable_map.h"

#include <cassert>

namespace molvane::library {

int VariableMap::internal(std::int32_t lit) {
  assert(is_literal(lit));
  const std::int32_t var = lit < 0 ? -lit : lit;
  // external_ starts with a dummy entry, so its size is the next number, 1 at first.
  const auto [place, added] = internal_.try_emplace(var, static_cast<int>(external_.size()));
  if (added) external_.push_back(var);
  return lit < 0 ? -place->second : place->second;
}

int VariableMap::find(std::int32_t var) const {
  const auto place = internal_.find(var);
  return place == internal_.end() ? 0 : place->second;
}

}  // namespace molvane::library
