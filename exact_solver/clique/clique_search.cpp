#include "exact_solver/clique/clique_search.h"

#include <algorithm>
#include <cassert>

#include "maxsat_core/stop_poll.h"

namespace molvane {

namespace {

// Word operations of the greedy cliques before the search (one from each of the first vertices, the
// densest and heaviest part): a few hundredths of a second. Each costs about n * n * words at worst.
constexpr std::size_t kGreedyBudget = 100'000'000;

void set(std::vector<std::uint64_t>& bits, int i) {
  bits[static_cast<std::size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63);
}
void reset(std::vector<std::uint64_t>& bits, int i) {
  bits[static_cast<std::size_t>(i) >> 6] &= ~(std::uint64_t{1} << (i & 63));
}

bool test(const std::vector<std::uint64_t>& bits, int i) {
  return (bits[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1;
}

// The vertices peeled off one by one, each time the one with the least weight around it (its own and its
// neighbours' among those left), the first peeled last: the search's vertex order. The vertices of the
// densest, heaviest part come first, so that the colouring packs them into few classes and the branching,
// which starts from the last, meets the light and sparse ones while the bounds are loose.
std::vector<int> peeling_order(const std::vector<maxsat::Cost>& weight,
                               const CliqueSearch::Rows& non_adjacent) {
  const auto n = static_cast<int>(weight.size());
  maxsat::Cost total = 0;
  for (const maxsat::Cost w : weight) total += w;
  // Around u: every weight but those of the vertices not adjacent to it.
  std::vector<maxsat::Cost> around(static_cast<std::size_t>(n), total);
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v)
      if (test(non_adjacent[static_cast<std::size_t>(u)], v))
        around[static_cast<std::size_t>(u)] -= weight[static_cast<std::size_t>(v)];
  std::vector<char> left(static_cast<std::size_t>(n), 1);
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int rank = n; rank-- > 0;) {
    auto least = static_cast<std::size_t>(n);
    for (std::size_t u = 0; u < static_cast<std::size_t>(n); ++u)
      if (left[u] && (least == static_cast<std::size_t>(n) || around[u] < around[least])) least = u;
    if (least == static_cast<std::size_t>(n)) break;  // never: one vertex is left per rank
    left[least] = 0;
    order[static_cast<std::size_t>(rank)] = static_cast<int>(least);
    const maxsat::Cost gone = weight[least];
    const std::vector<std::uint64_t>& apart = non_adjacent[least];
    for (int v = 0; v < n; ++v)
      if (left[static_cast<std::size_t>(v)] && !test(apart, v)) around[static_cast<std::size_t>(v)] -= gone;
  }
  return order;
}

}  // namespace

CliqueSearch::CliqueSearch(const std::vector<Cost>& weight, const Rows& non_adjacent) {
  const int n = static_cast<int>(weight.size());
  words_ = (static_cast<std::size_t>(n) + 63) / 64;
  vertex_of_ = peeling_order(weight, non_adjacent);
  weight_.resize(static_cast<std::size_t>(n));
  adjacent_.assign(static_cast<std::size_t>(n), Bits(words_, 0));
  // Levels are made as the search first goes that deep, never moved: a clique has at most n vertices.
  levels_.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    const int u = vertex_of_[static_cast<std::size_t>(i)];
    weight_[static_cast<std::size_t>(i)] = weight[static_cast<std::size_t>(u)];
    const std::vector<std::uint64_t>& apart = non_adjacent[static_cast<std::size_t>(u)];
    for (int j = i + 1; j < n; ++j) {
      if (test(apart, vertex_of_[static_cast<std::size_t>(j)])) continue;
      set(adjacent_[static_cast<std::size_t>(i)], j);
      set(adjacent_[static_cast<std::size_t>(j)], i);
    }
  }
}

CliqueSearch::Level& CliqueSearch::level(std::size_t depth) {
  while (levels_.size() <= depth) {
    Level& added = levels_.emplace_back();
    added.candidates.assign(words_, 0);
    added.order.reserve(weight_.size());
    added.bound.reserve(weight_.size());
  }
  return levels_[depth];
}

void CliqueSearch::colour(Level& level) {
  level.order.clear();
  level.bound.clear();
  Bits uncoloured = level.candidates;
  Bits open(words_);
  Cost total = 0;
  for (std::size_t first_word = 0; first_word < words_;) {
    if (uncoloured[first_word] == 0) {
      ++first_word;
      continue;
    }
    // One class: the first open vertex, then the next not adjacent to any taken, and so on.
    std::copy(uncoloured.begin(), uncoloured.end(), open.begin());
    Cost heaviest = 0;
    for (std::size_t w = first_word; w < words_; ++w) {
      while (open[w] != 0) {
        const int v = static_cast<int>(w * 64) + __builtin_ctzll(open[w]);
        heaviest = std::max(heaviest, weight_[static_cast<std::size_t>(v)]);
        reset(uncoloured, v);
        level.order.push_back(v);
        const Bits& neighbours = adjacent_[static_cast<std::size_t>(v)];
        open[w] &= ~neighbours[w] & ~(std::uint64_t{1} << (v & 63));
        for (std::size_t x = w + 1; x < words_; ++x) open[x] &= ~neighbours[x];
      }
    }
    total += heaviest;
    level.bound.resize(level.order.size(), total);
  }
}

bool CliqueSearch::expand(std::size_t depth, Cost weight_so_far) {
  // The node count is kept anyway: it times the looks for a stop request.
  if (++nodes_ % maxsat::poll_interval::kCostlyStep == 0 && hooks_->stopping && hooks_->stopping())
    stopped_ = true;
  if (stopped_) return false;
  colour(level(depth));
  for (std::size_t k = levels_[depth].order.size(); k-- > 0;) {
    Level& here = levels_[depth];
    if (weight_so_far + here.bound[k] <= best_) break;
    const int v = here.order[k];
    const Cost with_v = weight_so_far + weight_[static_cast<std::size_t>(v)];
    Level& child = level(depth + 1);
    const Level& parent = levels_[depth];
    const Bits& neighbours = adjacent_[static_cast<std::size_t>(v)];
    bool any = false;
    for (std::size_t w = 0; w < words_; ++w) {
      child.candidates[w] = parent.candidates[w] & neighbours[w];
      any |= child.candidates[w] != 0;
    }
    clique_.push_back(v);
    if (!any) {
      if (with_v > best_) {
        best_ = with_v;
        std::vector<int> vertices;
        for (int position : clique_) vertices.push_back(vertex_of_[static_cast<std::size_t>(position)]);
        if (hooks_->improved && !hooks_->improved(vertices)) stopped_ = true;
      }
    } else {
      expand(depth + 1, with_v);
    }
    clique_.pop_back();
    if (stopped_) return false;
    reset(levels_[depth].candidates, v);
    if (depth == 0 && hooks_->bound)
      hooks_->bound(std::max(best_, k > 0 ? levels_[0].bound[k - 1] : Cost{0}));
  }
  return true;
}

std::vector<int> CliqueSearch::greedy_clique(int start, Cost& weight) const {
  std::vector<int> clique{start};
  weight = weight_[static_cast<std::size_t>(start)];
  Bits candidates = adjacent_[static_cast<std::size_t>(start)];
  Bits common(words_);
  for (;;) {
    // The candidate whose weight, times the candidates it keeps plus one, is largest.
    int chosen = -1;
    Cost chosen_score = 0;
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
        const int v = static_cast<int>(w * 64) + __builtin_ctzll(bits);
        const Bits& neighbours = adjacent_[static_cast<std::size_t>(v)];
        std::uint64_t kept = 1;
        for (std::size_t x = 0; x < words_; ++x)
          kept += static_cast<std::uint64_t>(__builtin_popcountll(candidates[x] & neighbours[x]));
        const Cost score = weight_[static_cast<std::size_t>(v)] * kept;
        if (chosen < 0 || score > chosen_score) chosen = v, chosen_score = score;
      }
    }
    if (chosen < 0) return clique;
    clique.push_back(chosen);
    weight += weight_[static_cast<std::size_t>(chosen)];
    const Bits& neighbours = adjacent_[static_cast<std::size_t>(chosen)];
    for (std::size_t w = 0; w < words_; ++w) candidates[w] &= neighbours[w];
  }
}

bool CliqueSearch::start_greedily() {
  const std::size_t n = weight_.size();
  const std::size_t starts = std::clamp<std::size_t>(kGreedyBudget / (n * n * words_ + 1), 1, n);
  for (std::size_t start = 0; start < starts; ++start) {
    Cost weight = 0;
    const std::vector<int> clique = greedy_clique(static_cast<int>(start), weight);
    if (weight <= best_) continue;
    best_ = weight;
    std::vector<int> vertices;
    for (int position : clique) vertices.push_back(vertex_of_[static_cast<std::size_t>(position)]);
    if (hooks_->improved && !hooks_->improved(vertices)) return false;
  }
  return !(hooks_->stopping && hooks_->stopping());
}

bool CliqueSearch::run(Cost floor, const Hooks& hooks) {
  hooks_ = &hooks;
  best_ = floor;
  stopped_ = false;
  if (!weight_.empty() && !start_greedily()) {
    hooks_ = nullptr;
    return false;
  }
  Level& top = level(0);
  std::fill(top.candidates.begin(), top.candidates.end(), 0);
  for (int i = 0; i < static_cast<int>(weight_.size()); ++i) set(top.candidates, i);
  const bool finished = weight_.empty() || expand(0, 0);
  hooks_ = nullptr;
  return finished;
}

}  // namespace molvane
