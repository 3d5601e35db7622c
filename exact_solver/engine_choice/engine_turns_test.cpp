// Core-guided search and branch and bound taking turns: the gate that parks one engine, the turns on an
// instance that strands branch and bound alone, and a stop request in the middle of the turns. That the
// turns always find the optimum is checked with the other engines in engine_differential_test.cpp.
#include "exact_solver/engine_choice/engine_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exact_solver/shared_state/turn_gate.h"
#include "maxsat_core/reader.h"

namespace molvane {
namespace {

// Members count their steps: with the gate closed no step is taken, with it open every member goes on.
TEST(TurnGate, ParksEveryMemberUntilTheTurnComesBack) {
  TurnGate gate;
  std::atomic<bool> done{false};
  std::vector<std::atomic<long>> steps(3);
  std::vector<std::thread> members;
  for (auto& count : steps)
    members.emplace_back([&gate, &done, &count] {
      const TurnGate::Member member(&gate);
      while (!done.load()) {
        gate.pass();
        count.fetch_add(1);
      }
    });
  const auto total = [&] {
    long sum = 0;
    for (const auto& count : steps) sum += count.load();
    return sum;
  };
  for (int turn = 0; turn < 20; ++turn) {
    gate.open();
    const long before = total();
    while (total() < before + 100) std::this_thread::yield();
    gate.close();
    const long parked_at = total();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(total(), parked_at) << "turn " << turn;
  }
  done.store(true);
  gate.open();
  for (std::thread& member : members) member.join();
}

// A member waiting for other threads is absent meanwhile: closing does not wait for it.
TEST(TurnGate, ClosesWhileAMemberIsAbsent) {
  TurnGate gate;
  gate.open();
  std::atomic<bool> absent{false}, release{false};
  std::thread member([&] {
    const TurnGate::Member taking_part(&gate);
    const TurnGate::Absence waiting(&gate);
    absent.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  while (!absent.load()) std::this_thread::yield();
  gate.close();  // would never return if the absent member were waited for
  release.store(true);
  gate.open();  // lets it take part again, then leave
  member.join();
}

maxsat::Instance fixture(const std::string& name) {
  return maxsat::read_instance(std::string(MOLVANE_TEST_FIXTURES) + "/" + name);
}

// Each instance strands one engine alone for minutes while the other proves it at once. With the
// stranding engine favoured, the turns must still let the other finish it (a fault shows as a test that
// does not end).
TEST(EngineTurns, TheEngineThatSettlesAnInstanceFinishesItWhoeverIsFavoured) {
  struct Case {
    const char* fixture;
    bool favour_parked;
    const char* optimum;
  };
  const Case cases[] = {
      {"layered-priorities-42.wcnf", true, "13511869171"},  // core-guided search settles it
      {"clique-100.wcnf", false, "8922"},                   // branch and bound settles it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const maxsat::Instance instance = fixture(c.fixture);
    const std::atomic<bool> never_stop{false};
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    context.options.threads = 2;
    ASSERT_EQ(solve_by_turns(context, turn_schedule(c.favour_parked)), EngineResult::optimum_proved)
        << context.failure;
    EXPECT_EQ(maxsat::to_decimal(incumbent.cost()), c.optimum);
    EXPECT_TRUE(context.bounds.lower() == incumbent.cost());
  }
}

// Random Max-3-SAT, unit weights: core-guided search would run a linear search beside it if it ran alone.
maxsat::Instance max_3_sat(std::uint64_t seed, int vars, int clauses) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  for (int c = 0; c < clauses; ++c) {
    std::vector<int> lits;
    for (int k = 0; k < 3; ++k) {
      const int var = 1 + static_cast<int>(random() % static_cast<unsigned>(vars));
      lits.push_back(random() % 2 ? var : -var);
    }
    instance.add_clause(lits, 1);
  }
  return instance;
}

// While the engines take turns, core-guided search runs without a linear search beside it: branch and
// bound has the other cores, and every turn would start the helper anew.
TEST(EngineTurns, CoreGuidedTurnsRunNoLinearSearchBeside) {
  for (std::uint64_t seed = 0; seed < 3; ++seed) {
    SCOPED_TRACE(seed);
    const maxsat::Instance instance = max_3_sat(seed, 36, 216);
    const std::atomic<bool> never_stop{false};
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    context.options.threads = 2;
    ASSERT_EQ(solve_by_turns(context, TurnSchedule{.favour_parked = false,
                                                   .favoured_first = std::chrono::milliseconds(2),
                                                   .other_first = std::chrono::milliseconds(1)}),
              EngineResult::optimum_proved)
        << context.failure;
    EXPECT_NE(context.statistics.find("beside_solves 0 "), std::string::npos) << context.statistics;
  }
}

// A stand-in for the parked engine that is never done: between its looks for a stop request (where the gate
// parks it) it works for a millisecond, marked as inside its turn. Plain function: the schedule takes one.
std::atomic<bool> stand_in_started{false}, stand_in_inside{false};
EngineResult stand_in_busy_engine(SearchContext& context) {
  stand_in_started.store(true);
  for (;;) {
    stand_in_inside.store(false);
    context.wait_for_turn();
    if (context.stopping()) return EngineResult::interrupted;
    stand_in_inside.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
}

// Two engines never run at once: every bound core-guided search raises and every model it finds once the
// other engine has had a turn comes while that one is parked, over hundreds of one-millisecond turns each.
TEST(EngineTurns, TheParkedEngineIsStillThroughoutCoreGuidedSearchsTurns) {
  const maxsat::Instance instance = max_3_sat(7, 50, 300);
  const std::atomic<bool> never_stop{false};
  Incumbent incumbent(instance);
  std::atomic<int> reports{0}, overlaps{0};
  const auto report = [&] {
    if (!stand_in_started.load()) return;
    ++reports;
    if (stand_in_inside.load()) ++overlaps;
  };
  incumbent.on_improvement = [&](Cost) { report(); };
  SearchContext context(instance, incumbent, never_stop);
  context.bounds.on_raised = [&](Cost, Cost) { report(); };
  context.options.threads = 2;
  const EngineResult result =
      solve_by_turns(context, TurnSchedule{.parked_engine = stand_in_busy_engine,
                                           .favoured_first = std::chrono::milliseconds(1),
                                           .favoured_growth = 1,
                                           .other_first = std::chrono::milliseconds(1),
                                           .other_growth = 1});
  ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
  EXPECT_GT(reports.load(), 0);
  EXPECT_EQ(overlaps.load(), 0);
}

// A stop request while the engines take turns (here at the first model, whichever engine found it) ends
// the search with that model, whoever has the turn and however long the turns are.
TEST(EngineTurns, StopsAtARequestWithTheBestModel) {
  const maxsat::Instance instance = fixture("layered-priorities-42.wcnf");
  for (const bool favour_parked : {false, true}) {
    std::atomic<bool> stop{false};
    Incumbent incumbent(instance);
    incumbent.on_improvement = [&stop](Cost) { stop.store(true); };
    SearchContext context(instance, incumbent, stop);
    context.options.threads = 2;
    const EngineResult result = solve_by_turns(context, TurnSchedule{.favour_parked = favour_parked,
                                                                     .favoured_first = std::chrono::hours(1),
                                                                     .other_first = std::chrono::hours(1)});
    EXPECT_TRUE(result == EngineResult::interrupted || result == EngineResult::optimum_proved);
    EXPECT_TRUE(incumbent.has_model());
  }
}

}  // namespace
}  // namespace molvane
