#include "exact_solver/symmetry/formula_symmetries.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <bliss/graph.hh>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "maxsat_core/stop_poll.h"

namespace molvane {

namespace {

constexpr unsigned kLiteralColour = 0;
constexpr unsigned kHardColour = 1;
constexpr unsigned kFirstSoftColour = 2;
constexpr std::chrono::milliseconds kLookEvery{5};
constexpr int kLowestPriority = 19;

unsigned literal_vertex(int lit) {
  const unsigned var = static_cast<unsigned>(lit < 0 ? -lit : lit);
  return 2 * (var - 1) + (lit < 0 ? 1 : 0);
}

int vertex_literal(unsigned vertex) {
  const int var = static_cast<int>(vertex / 2) + 1;
  return vertex % 2 == 0 ? var : -var;
}

// Soft clauses of equal weight share a colour; the colours follow the weights' order.
std::vector<maxsat::Weight> soft_weights(const maxsat::Instance& instance) {
  std::vector<maxsat::Weight> weights;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i)) weights.push_back(instance.weights[i]);
  std::sort(weights.begin(), weights.end());
  weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
  return weights;
}

unsigned clause_colour(const maxsat::Instance& instance, std::size_t clause,
                       const std::vector<maxsat::Weight>& weights) {
  if (instance.is_hard(clause)) return kHardColour;
  const auto at = std::lower_bound(weights.begin(), weights.end(), instance.weights[clause]);
  return kFirstSoftColour + static_cast<unsigned>(at - weights.begin());
}

// Thrown inside bliss's search once the search is abandoned: bliss offers no way to stop it, but it
// refines its partition through these overridable steps many times at every node of its search tree,
// and its graph frees what the search had built when it is destroyed.
struct SearchAbandoned {};

class AbandonableGraph final : public bliss::Graph {
 public:
  AbandonableGraph(unsigned vertices, const std::atomic<bool>& abandoned)
      : bliss::Graph(vertices), abandoned_(abandoned) {}

 protected:
  bool split_neighbourhood_of_unit_cell(bliss::Partition::Cell* cell) override {
    give_up_if_abandoned();
    return bliss::Graph::split_neighbourhood_of_unit_cell(cell);
  }
  bool split_neighbourhood_of_cell(bliss::Partition::Cell* const cell) override {
    give_up_if_abandoned();
    return bliss::Graph::split_neighbourhood_of_cell(cell);
  }
  bliss::Partition::Cell* find_next_cell_to_be_splitted(bliss::Partition::Cell* cell) override {
    give_up_if_abandoned();
    return bliss::Graph::find_next_cell_to_be_splitted(cell);
  }

 private:
  void give_up_if_abandoned() const {
    if (abandoned_.load(std::memory_order_relaxed)) throw SearchAbandoned{};
  }
  const std::atomic<bool>& abandoned_;
};

}  // namespace

struct SymmetrySearch::Shared {
  explicit Shared(unsigned vertices) : graph(vertices, abandoned) {}

  std::atomic<bool> abandoned{false};
  AbandonableGraph graph;
  int num_vars = 0;
  std::size_t max_generators = 0;
  std::vector<LiteralPermutation> generators;
  std::atomic<bool> finished{false};
  std::mutex mutex;
  std::condition_variable ended;

  // Called by bliss for every generator it finds: keeps what it does to the literals.
  static void take_generator(void* self, unsigned /*vertices*/, const unsigned* automorphism) {
    auto& shared = *static_cast<Shared*>(self);
    if (shared.abandoned.load(std::memory_order_relaxed)) return;
    if (shared.generators.size() >= shared.max_generators) return;
    LiteralPermutation permutation;
    for (int var = 1; var <= shared.num_vars; ++var) {
      const int image = vertex_literal(automorphism[literal_vertex(var)]);
      if (image != var) permutation.images.emplace_back(var, image);
    }
    if (!permutation.images.empty()) shared.generators.push_back(std::move(permutation));
  }

  void search() {
    // The lowest priority: the engines go on beside it and must keep their cores. (On Linux this sets
    // the calling thread's niceness alone.)
    setpriority(PRIO_PROCESS, 0, kLowestPriority);
    try {
      bliss::Stats statistics;
      graph.find_automorphisms(statistics, &Shared::take_generator, this);
    } catch (...) {
      generators.clear();  // abandoned, or out of memory: searched as if it had no symmetry
    }
    {
      const std::lock_guard lock(mutex);
      finished.store(true, std::memory_order_release);
    }
    ended.notify_all();
  }
};

namespace {

// The formula's coloured graph: literal vertices first (variable v's at 2(v - 1) and 2(v - 1) + 1), then a
// vertex per clause. False when `stopping` answered true first.
bool fill_graph(AbandonableGraph& graph, const maxsat::Instance& instance,
                const std::function<bool()>& stopping) {
  const auto vars = static_cast<unsigned>(instance.num_vars);
  for (int var = 1; var <= instance.num_vars; ++var)
    graph.add_edge(literal_vertex(var), literal_vertex(-var));
  const std::vector<maxsat::Weight> weights = soft_weights(instance);
  maxsat::StopPoll stop_poll(maxsat::poll_interval::kCostlyStep, std::cref(stopping));
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (stop_poll()) return false;
    const unsigned clause_vertex = 2 * vars + static_cast<unsigned>(i);
    graph.change_color(clause_vertex, clause_colour(instance, i, weights));
    for (int lit : instance.clause(i)) graph.add_edge(clause_vertex, literal_vertex(lit));
  }
  for (unsigned v = 0; v < 2 * vars; ++v) graph.change_color(v, kLiteralColour);
  // Component recursion leaks bliss's cells (LeakSanitizer finds them after every search); long pruning
  // keeps up to 50 MB of automorphisms, more than the rest of a short search needs. Neither made the
  // searches faster (measurements: bench/pipeline/report/tuning-notes.md).
  graph.set_component_recursion(false);
  graph.set_long_prune_activity(false);
  return true;
}

}  // namespace

std::unique_ptr<SymmetrySearch> SymmetrySearch::start(const maxsat::Instance& instance,
                                                      const SymmetryLimits& limits,
                                                      const std::function<bool()>& stopping) {
  const auto vars = static_cast<std::size_t>(instance.num_vars);
  if (vars == 0 || instance.literals.size() + vars > limits.max_graph_edges) return nullptr;
  auto shared = std::make_shared<Shared>(static_cast<unsigned>(2 * vars + instance.num_clauses()));
  shared->num_vars = instance.num_vars;
  shared->max_generators = limits.max_generators;
  if (!fill_graph(shared->graph, instance, stopping)) return nullptr;
  std::unique_ptr<SymmetrySearch> search(new SymmetrySearch(shared));
  try {
    search->thread_ = std::thread([shared] { shared->search(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return search;
}

SymmetrySearch::SymmetrySearch(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

SymmetrySearch::~SymmetrySearch() {
  if (!thread_.joinable()) return;
  shared_->abandoned.store(true, std::memory_order_relaxed);
  thread_.join();
}

bool SymmetrySearch::done() const { return shared_->finished.load(std::memory_order_acquire); }

// `stopping` is asked without the lock held: it may park this thread while another engine has its turn.
bool SymmetrySearch::wait_until(std::chrono::steady_clock::time_point deadline,
                                const std::function<bool()>& stopping) const {
  for (;;) {
    if (done()) return true;
    if (stopping()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait_until(lock, std::min(deadline, now + kLookEvery), [this] { return done(); });
  }
}

const std::vector<LiteralPermutation>& SymmetrySearch::generators() const {
  assert(done());
  return shared_->generators;
}

}  // namespace molvane
