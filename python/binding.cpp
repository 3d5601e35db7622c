// The module molvane._molvane: the Solver of solver.h for Python. A solve runs on a thread of its own
// while the calling thread, off the interpreter's lock, waits for it and looks every few milliseconds
// whether a signal came (Python runs its handlers, Ctrl-C's KeyboardInterrupt among them, only on the main
// thread, so the check cannot be left to the library's terminate callback, which may run elsewhere). A
// handler that raises stops the search; the answer so far is kept and the exception goes on to the caller.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "maxsat_core/reader.h"
#include "python/solver.h"

namespace py = pybind11;
using molvane::python::Solver;
using molvane::python::Status;

namespace {

// The longest wait between two signal checks, so roughly the delay before Ctrl-C is noticed; a
// finished worker ends the wait at once.
constexpr std::chrono::milliseconds kSignalCheckInterval{5};

// An int, or any integer type that says so (__index__: numpy's integers among them); a bool or a float is
// a TypeError.
py::object as_int(const py::handle& item, const char* what) {
  // Python's bool is a subclass of int and passes the index check, so it has to be refused by
  // name.
  if (PyBool_Check(item.ptr()) || !PyIndex_Check(item.ptr()))
    throw py::type_error(std::string(what) + " must be an int, not " +
                         std::string(py::str(item.get_type().attr("__name__"))));
  // `PyNumber_Index` returns a new reference; stealing it hands that count to the object, where
  // borrowing would leak it.
  return py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
}

// The literals of a Python iterable of ints; anything else is a TypeError (a bad literal a ValueError, from
// the solver's std::invalid_argument).
std::vector<std::int64_t> literals_of(const py::iterable& lits) {
  std::vector<std::int64_t> result;
  for (const py::handle item : lits) {
    const py::object lit = as_int(item, "a literal");
    int overflow = 0;
    // The flag reports a value too big for 64 bits without raising. Smaller excesses pass here and
    // are refused by the solver's own check: 2^70 stops here, 2^40 stops there, both as a
    // ValueError.
    const long long value = PyLong_AsLongLongAndOverflow(lit.ptr(), &overflow);
    if (overflow != 0)
      throw py::value_error("literal " + std::string(py::str(lit)) + " beyond the largest variable 2^31-1");
    result.push_back(value);
  }
  return result;
}

std::uint64_t weight_of(const py::handle& item) {
  const py::object weight = as_int(item, "a weight");
  const unsigned long long value = PyLong_AsUnsignedLongLong(weight.ptr());
  // The error value is 2^64-1, which is also a legal weight, so only a pending Python error tells
  // the two apart. That error is cleared before `py::str` runs, because Python code should not be
  // entered with one pending.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error("a weight must be from 0 to 2^64-1, not " + std::string(py::str(weight)));
  }
  return value;
}

// Costs travel as decimal text because a sum of weights can pass 64 bits: two soft clauses of
// 2^64-1 already do. Python's int takes any length, and an empty text stands for no value.
py::object integer_of(const std::string& decimal) {
  if (decimal.empty()) return py::none();
  return py::reinterpret_steal<py::object>(PyLong_FromString(decimal.c_str(), nullptr, 10));
}

// The Python-side object: the solver and what a solve in progress shares with other threads.
struct PySolver {
  Solver solver;
  // Set by `interrupt` or by a raising signal handler, and polled by the search through its
  // terminate callback. It is atomic because these run on different threads.
  std::atomic<bool> stop{false};
  std::atomic<bool> busy{false};

  // For calls that only read. They keep the interpreter's lock from this check to the end of the
  // read, and a solve needs that lock to begin, so none can start in between.
  void check_idle() const {
    if (busy.load())
      throw std::runtime_error("the solver is solving (only interrupt() may be called meanwhile)");
  }
};

// Marks the solver busy for the scope of a call that changes it.
class BusyScope {
 public:
  explicit BusyScope(PySolver& self) : self_(self) {
    // The exchange tests and sets in one step, so of two threads only one gets through. A throw
    // here leaves the object unconstructed, its destructor does not run, and the flag of the call
    // in progress stays set.
    if (self_.busy.exchange(true))
      throw std::runtime_error("the solver is solving (only interrupt() may be called meanwhile)");
  }
  ~BusyScope() { self_.busy.store(false); }
  // A copy would clear the flag when destroyed, while the first scope still counts on it.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  PySolver& self_;
};

std::optional<std::chrono::steady_clock::time_point> deadline_of(const py::object& time_limit) {
  if (time_limit.is_none()) return std::nullopt;
  if (PyBool_Check(time_limit.ptr()) || !PyNumber_Check(time_limit.ptr()))
    throw py::type_error("time_limit must be a number of seconds or None");
  const double seconds = PyFloat_AsDouble(time_limit.ptr());
  // -1.0 is a possible result as well as the error value, so the pending error decides; a plain -1
  // falls through to the range check below.
  if (seconds == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  // NaN compares false with everything and would slip past `seconds < 0`. Infinity passes here and
  // becomes no limit below, while 0 gives a deadline that has already come.
  if (std::isnan(seconds) || seconds < 0)
    throw py::value_error("time_limit must be a number of seconds >= 0");
  const auto now = std::chrono::steady_clock::now();
  // Beyond a year is no limit (and keeps the sum from overflowing).
  if (seconds > 365.0 * 24 * 3600) return std::nullopt;
  return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
}

// Runs the solve on a worker thread; this thread waits off the lock and runs Python's signal handlers
// between waits. Returns false when a handler raised (the Python error is set, the search stopped).
bool solve_watching_signals(PySolver& self, const std::vector<std::int64_t>& assumptions,
                            std::optional<std::chrono::steady_clock::time_point> deadline, Status& status,
                            std::exception_ptr& failure) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool handler_raised = false;
  // Declared after the locals it outlives nothing of: on return it is destroyed first and takes
  // the lock back, so the caller may touch Python objects again.
  py::gil_scoped_release release;
  std::thread worker([&] {
    try {
      status = self.solver.solve(assumptions, deadline, self.stop);
    } catch (...) {
      // An exception leaving a thread's function would end the whole process, so it is carried
      // over to `solve`, which rethrows it on the calling thread.
      failure = std::current_exception();
    }
    // Setting `done` under the mutex keeps the wake-up from falling between the waiter's test and
    // its sleep.
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  });
  std::unique_lock lock(mutex);
  while (!finished.wait_for(lock, kSignalCheckInterval, [&] { return done; })) {
    // Once a handler has raised, its Python error is pending, and running more handlers could
    // replace it. The loop then only waits for the worker to see the stop flag.
    if (handler_raised) continue;
    // The mutex is let go first, because a Python handler may run for long and the worker needs
    // the mutex to record its end.
    lock.unlock();
    {
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        handler_raised = true;
        self.stop.store(true);
      }
    }
    lock.lock();
  }
  lock.unlock();
  // The worker refers to this function's locals, so it must be over before they go. Joining also
  // makes its writes to `status` and `failure` visible here.
  worker.join();
  return !handler_raised;
}

Status solve(PySolver& self, const py::iterable& assumptions, const py::object& time_limit) {
  // Arguments are converted before the solver is marked busy, since iterating them can run any
  // Python code. A bad argument therefore raises with nothing changed.
  const std::vector<std::int64_t> lits = literals_of(assumptions);
  const auto deadline = deadline_of(time_limit);
  const BusyScope busy(self);
  // Clears a stop left from an earlier solve. It has to follow the busy check: otherwise a refused
  // second call would wipe out an interrupt meant for the solve in progress.
  self.stop.store(false);
  Status status = Status::unknown;
  std::exception_ptr failure;
  const bool finished = solve_watching_signals(self, lits, deadline, status, failure);
  // The handler's exception wins over a failure of the search. The solver has already stored its
  // answer by now, so the properties still give the model found before the stop.
  if (!finished) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
  return status;
}

void load_file(PySolver& self, const std::string& path) {
  // Held across the read below, during which other Python threads can run; one that tries to
  // change the solver gets a RuntimeError.
  const BusyScope busy(self);
  maxsat::Instance instance;
  {
    py::gil_scoped_release release;
    // The file is read into a local before the solver is touched, so a parse error leaves the
    // solver as it was.
    instance = maxsat::read_instance(path);
  }
  std::vector<std::int64_t> clause;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    clause.clear();
    for (const int lit : instance.clause(i)) {
      // The instance numbers variables in its own way, so each is mapped back by its positive
      // index and the sign put on again: with 3 standing for the file's 7, -3 becomes -7.
      const std::int64_t var = instance.original_variable(lit < 0 ? -lit : lit);
      clause.push_back(lit < 0 ? -var : var);
    }
    if (instance.is_hard(i)) {
      self.solver.add_clause(clause);
    } else {
      self.solver.add_soft(clause, instance.weights[i]);
    }
  }
  // Variables the file declares but no clause uses still count in `num_vars` and appear in the
  // model.
  self.solver.cover_variables(instance.model_width());
}

}  // namespace

PYBIND11_MODULE(_molvane, module) {
  module.doc() = "The compiled part of molvane: see the package molvane for the documented interface.";

  py::register_exception<maxsat::ParseError>(module, "ParseError", PyExc_ValueError);
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::invalid_argument& bad) {
      PyErr_SetString(PyExc_ValueError, bad.what());
    } catch (const std::logic_error& misuse) {
      PyErr_SetString(PyExc_RuntimeError, misuse.what());
    }
  });

  py::enum_<Status>(module, "Status", "What a solve found.")
      .value("OPTIMUM", Status::optimum, "a model proven optimal")
      .value("SATISFIABLE", Status::satisfiable, "a model, not proven optimal: the search was stopped")
      .value("UNSATISFIABLE", Status::unsatisfiable, "the hard clauses and assumptions have no model")
      .value("UNKNOWN", Status::unknown, "stopped before any model was found");

  py::class_<PySolver>(module, "Solver")
      .def(py::init<>())
      .def(
          "add_clause",
          [](PySolver& self, const py::iterable& lits) {
            const std::vector<std::int64_t> clause = literals_of(lits);
            const BusyScope busy(self);
            self.solver.add_clause(clause);
          },
          py::arg("lits"), "Adds a hard clause: an iterable of literals (empty: no model exists).")
      .def(
          "add_soft",
          [](PySolver& self, const py::iterable& lits, const py::handle& weight) {
            // Both arguments are converted before the busy scope, as in `solve`, so a bad weight
            // adds no clause.
            const std::vector<std::int64_t> clause = literals_of(lits);
            const std::uint64_t w = weight_of(weight);
            const BusyScope busy(self);
            return self.solver.add_soft(clause, w);
          },
          py::arg("lits"), py::arg("weight") = 1,
          "Adds a soft clause of any length that costs `weight` (0 to 2^64-1) when falsified; returns its\n"
          "position among the soft clauses.")
      .def("solve", &solve, py::arg("assumptions") = py::tuple(), py::arg("time_limit") = py::none(),
           "Searches for an optimal model in which every assumed literal holds (this solve only), for at\n"
           "most `time_limit` seconds (wall clock) if given. Returns a Status. Releases the interpreter's\n"
           "lock; a signal handler that raises (Ctrl-C) stops it, keeping the best model so far.")
      .def(
          "interrupt", [](PySolver& self) { self.stop.store(true); },
          "Stops a solve running on another thread; it returns SATISFIABLE or UNKNOWN.")
      .def("_block_model",
           [](PySolver& self) {
             const BusyScope busy(self);
             self.solver.block_model();
           })
      .def("_load_file", &load_file, py::arg("path"))
      .def("_cover_variables",
           [](PySolver& self, std::int32_t width) {
             const BusyScope busy(self);
             self.solver.cover_variables(width);
           })
      .def_property_readonly(
          "status",
          [](const PySolver& self) -> py::object {
            self.check_idle();
            if (!self.solver.status()) return py::none();
            return py::cast(*self.solver.status());
          },
          "The last solve's Status; None before any.")
      .def_property_readonly(
          "cost",
          [](const PySolver& self) {
            self.check_idle();
            return integer_of(self.solver.cost());
          },
          "The last model's cost (the weight of the soft clauses it falsifies); None "
          "without a model.")
      .def_property_readonly(
          "lower_bound",
          [](const PySolver& self) {
            self.check_idle();
            return integer_of(self.solver.lower_bound());
          },
          "What the last solve proved: no model costs less. None after UNSATISFIABLE, 0 "
          "before any solve.")
      .def_property_readonly(
          "model",
          [](const PySolver& self) -> py::object {
            self.check_idle();
            if (!self.solver.has_model()) return py::none();
            return py::cast(self.solver.model());
          },
          "The last model as signed literals of the variables 1..num_vars; None without "
          "one.")
      .def(
          "falsified",
          [](const PySolver& self) -> py::object {
            self.check_idle();
            if (!self.solver.has_model()) return py::none();
            return py::cast(self.solver.falsified());
          },
          "The positions of the soft clauses the last model falsifies; None without a model.")
      .def(
          "value",
          [](const PySolver& self, std::int64_t lit) -> py::object {
            self.check_idle();
            // A literal of 0 or out of range raises a ValueError here, even when there is no
            // model.
            const std::optional<std::int64_t> value = self.solver.value(lit);
            if (!value) return py::none();
            return py::int_(*value);
          },
          py::arg("lit"),
          "`lit` when the last model makes it true, `-lit` when false; None without a model. Unlike\n"
          "`model`, costs nothing for a variable of a large index.")
      .def(
          "core",
          [](const PySolver& self) -> py::object {
            self.check_idle();
            // Before any solve the status is empty and compares unequal, so this gives None too.
            if (self.solver.status() != Status::unsatisfiable) return py::none();
            return py::cast(self.solver.core());
          },
          "After UNSATISFIABLE: the assumptions that together with the hard clauses have no model\n"
          "(empty when the hard clauses alone have none); None otherwise.")
      .def_property_readonly(
          "num_soft", [](const PySolver& self) { return self.solver.soft_clauses(); },
          "The number of soft clauses.")
      .def_property_readonly(
          "num_vars", [](const PySolver& self) { return self.solver.width(); },
          "The largest variable used (or declared by a file or formula).");
}
