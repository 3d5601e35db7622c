#include "exact_solver/core_guided/totalizer.h"

#include <algorithm>
#include <cassert>

namespace molvane {

Totalizer::Totalizer(SatOracle& oracle, std::vector<int> inputs, int bound)
    : input_count_(static_cast<int>(inputs.size())) {
  assert(!inputs.empty() && bound >= 1);
  nodes_.reserve(2 * inputs.size());
  root_ = build(inputs, 0, input_count_);
  extend(oracle, bound);
}

// Covers inputs [begin, end), which must not be empty, and returns the node's index. A leaf's
// single output is the input literal itself; inner nodes start with none.
int Totalizer::build(const std::vector<int>& inputs, int begin, int end) {
  const int index = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  nodes_[index].count = end - begin;
  if (end - begin == 1) {
    nodes_[index].outputs.push_back(inputs[begin]);
    return index;
  }
  const int middle = begin + (end - begin) / 2;
  const int left = build(inputs, begin, middle);
  const int right = build(inputs, middle, end);
  nodes_[index].left = left;
  nodes_[index].right = right;
  return index;
}

void Totalizer::extend(SatOracle& oracle, int bound) { extend_node(oracle, root_, bound); }

// Every clause holds one output of an inner node: the leaves' outputs are the inputs, and stay free.
void Totalizer::retire(SatOracle& oracle) const {
  for (const Node& node : nodes_)
    if (node.left >= 0)
      for (int out : node.outputs) oracle.add_unit(out);
}

// Adds outputs old+1..bound to a node and every clause "left >= i and right >= j => node >= i+j" that is
// new: one whose i or j is among the children's new outputs, or whose i+j is among this node's new ones.
void Totalizer::extend_node(SatOracle& oracle, int node, int bound) {
  bound = std::min(bound, nodes_[node].count);
  const int old_bound = static_cast<int>(nodes_[node].outputs.size());
  if (nodes_[node].left < 0 || bound <= old_bound) return;
  const int left = nodes_[node].left, right = nodes_[node].right;
  // Read before the recursion grows the children; otherwise their new outputs would pass for
  // encoded ones.
  const int old_left = static_cast<int>(nodes_[left].outputs.size());
  const int old_right = static_cast<int>(nodes_[right].outputs.size());
  extend_node(oracle, left, bound);
  extend_node(oracle, right, bound);
  for (int k = old_bound + 1; k <= bound; ++k) nodes_[node].outputs.push_back(oracle.new_var());

  const std::vector<int>& a = nodes_[left].outputs;
  const std::vector<int>& b = nodes_[right].outputs;
  const std::vector<int>& out = nodes_[node].outputs;
  const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
  for (int i = 0; i <= na; ++i) {
    for (int j = 0; j <= nb && i + j <= bound; ++j) {
      if (i + j == 0) continue;
      // Growing a node over 2+2 inputs from bound 1 to 2 skips (1,0) and (0,1), but adds (1,1),
      // (2,0) and (0,2).
      const bool encoded_before = i <= old_left && j <= old_right && i + j <= old_bound;
      if (encoded_before) continue;
      std::vector<int> clause;
      if (i > 0) clause.push_back(-a[i - 1]);
      if (j > 0) clause.push_back(-b[j - 1]);
      clause.push_back(out[i + j - 1]);
      oracle.add_clause(clause);
    }
  }
}

}  // namespace molvane
