#include "molvane/command_line.h"

#include <string_view>
#include <vector>

namespace molvane {

const char* const kHelp =
    "Usage: molvane [OPTION]... INSTANCE [RUNFILE]\n"
    "Prove the optimum of a weighted partial MaxSAT instance and print it, with a model, in the MaxSAT\n"
    "evaluation's output format. The second stage of truvik_to_molvane; it also runs on its own.\n"
    "\n"
    "INSTANCE is read plain, gzip or xz compressed, in the classic format (p wcnf / p cnf header) or the\n"
    "2022 format (h for hard clauses). RUNFILE, when given, is the first stage's output: its last model\n"
    "is checked and becomes the starting upper bound; a missing or garbled run file is ignored.\n"
    "\n"
    "Options:\n"
    "  --engine=NAME  search with this engine: auto (the default: chosen from the instance),\n"
    "                 core-guided, branch-and-bound, clique (independent-set problems only) or\n"
    "                 mip (branch and cut on the 0-1 integer program, with COIN-OR CBC)\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "  --             end of options: the arguments after it are never options\n"
    "\n"
    "Environment:\n"
    "  MOLVANE_THREADS=N  threads of branch and bound, 1 to 256 (default: one per core, at most four);\n"
    "                     1 also keeps core-guided search on one thread\n"
    "  MOLVANE_MIP_OFF=1  the automatic engine never runs the MIP engine\n"
    "\n"
    "Output (standard output):\n"
    "  c ...     comments: what was read, progress, the bounds as they close\n"
    "  o COST    the cost of each better model, as it is found\n"
    "  s STATUS  OPTIMUM FOUND, UNSATISFIABLE (the hard clauses have no model), SATISFIABLE (a model\n"
    "            without proof: interrupted) or UNKNOWN\n"
    "  v ...     the model: a 0/1 string for 2022-format input, literals for classic input\n"
    "\n"
    "SIGINT or SIGTERM stops the search at once: the best model so far is printed.\n"
    "\n"
    "Exit status:\n"
    "  30  optimum found\n"
    "  20  the hard clauses have no model\n"
    "  10  a model without proof of optimality (interrupted)\n"
    "   0  unknown: stopped before any model was found\n"
    "   1  bad command line or unreadable instance\n";

namespace {

bool set_engine(std::string_view name, CommandLine& line) {
  if (name == "core-guided")
    line.engine = solve_core_guided;
  else if (name == "branch-and-bound")
    line.engine = solve_branch_and_bound;
  else if (name == "clique")
    line.engine = solve_clique;
  else if (name == "mip")
    line.engine = solve_mip;
  else if (name == "auto")
    line.engine = solve_with_best_engine;
  else
    return false;
  return true;
}

}  // namespace

std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error) {
  CommandLine line;
  std::vector<std::string> positional;
  constexpr std::string_view kEngineOption = "--engine=";
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || !arg.starts_with("--")) {
      positional.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      line.request = CommandLine::Request::help;
    } else if (arg == "--version") {
      if (line.request == CommandLine::Request::solve) line.request = CommandLine::Request::version;
    } else if (arg.starts_with(kEngineOption)) {
      if (!set_engine(arg.substr(kEngineOption.size()), line)) {
        error = "unknown engine '" + std::string(arg.substr(kEngineOption.size())) +
                "' (core-guided, branch-and-bound, clique or auto)";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + std::string(arg) +
              "' (an instance whose name starts with '--' is written ./" + std::string(arg) + ")";
      return std::nullopt;
    }
  }
  if (line.request != CommandLine::Request::solve) return line;
  if (positional.empty() || positional.size() > 2) {
    error = positional.empty() ? "missing instance file" : "too many arguments";
    return std::nullopt;
  }
  line.instance_path = positional[0];
  if (positional.size() == 2) line.run_file_path = positional[1];
  return line;
}

}  // namespace molvane
