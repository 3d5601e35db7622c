// Lets one engine's threads be parked while another engine has its turn, without the parked engine losing
// its place: a thread taking part passes the gate at every point where it looks for a stop request, and
// while the turn is someone else's it waits there. Taking the turn away returns only once every thread
// taking part is parked (or has left), so that the two engines never run at the same time and share the
// incumbent and the bounds without locks.
//
//   TurnGate gate;                            // closed
//   std::thread engine([&] {
//     TurnGate::Member member(&gate);         // waits for the first turn
//     while (work_left()) { gate.pass(); work(); }
//   });
//   gate.open();  ... gate.close();           // a turn: the engine works, then is parked
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace molvane {

class TurnGate {
 public:
  // A thread's part in the engine, for its whole life or a stretch of it (null gate: nothing to do).
  class Member {
   public:
    explicit Member(TurnGate* gate) : gate_(gate) {
      if (gate_) gate_->enter();
    }
    ~Member() {
      if (gate_) gate_->leave();
    }
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

   private:
    TurnGate* gate_;
  };

  // A member that is about to wait for other members (joining their threads) stops taking part meanwhile,
  // or the gate could never close.
  class Absence {
   public:
    explicit Absence(TurnGate* gate) : gate_(gate) {
      if (gate_) gate_->leave();
    }
    ~Absence() {
      if (gate_) gate_->enter();
    }
    Absence(const Absence&) = delete;
    Absence& operator=(const Absence&) = delete;

   private:
    TurnGate* gate_;
  };

  // Members: waits here while the turn is another's. Cheap while it is theirs.
  void pass() {
    if (!open_.load(std::memory_order_acquire)) park();
  }

  // The owner of the turns: hands the turn to the members, and takes it back.
  void open();
  void close();  // returns once every member is parked
  // Members neither parked nor absent: 0 whenever the gate has been closed since the last open().
  int running();

 private:
  void enter();
  void leave();
  void park();

  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<bool> open_{false};
  int members_ = 0;
  int parked_ = 0;
};

}  // namespace molvane
