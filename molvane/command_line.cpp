/*
 * Turns argv into a CommandLine and builds the help text from the same table of options.
 * parse_command_line keeps plain arguments as paths and hands the others to apply_option, which
 * finds the row in kOptions, checks that a value is present or absent as the row demands, and
 * calls the row's setter. A setter stores one field and returns nullopt, or returns a message that
 * travels back unchanged into the caller's error string. Adding an option therefore takes a row
 * and a setter, and the help entries follow from the row.
 */
#include "molvane/command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "maxsat_core/stop_signals.h"

namespace molvane {

namespace {

// What the option's value set, or why the value is wrong.
using Setter = std::optional<std::string> (*)(std::string_view value, CommandLine& line);

// An empty doc.argument marks an option that takes no value. apply_option relies on that to demand
// or refuse the '=' part, so a setter never has to check whether a value was given.
struct OptionSpec {
  maxsat::OptionDoc doc;  // "--name", as --help and the manual page describe it
  Setter set;             // null for "--", which the parser reads itself
};

constexpr double kLongestTimeLimit = 1e9;  // seconds; more is taken as this (over 30 years)

// The engine is stored as the function itself, so no name has to be looked up later. The names
// compared here, those in the message and those in kEngines are separate lists: kEngines just
// documents the choices, and a new engine has to be added to all three.
std::optional<std::string> set_engine(std::string_view name, CommandLine& line) {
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
    return "unknown engine '" + std::string(name) + "' (core-guided, branch-and-bound, clique, mip or auto)";
  return std::nullopt;
}

std::optional<std::string> set_time_limit(std::string_view text, CommandLine& line) {
  double seconds = 0;
  // Plain decimal numbers only: from_chars would also take "inf", "nan" and exponents.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
  // from_chars stops at the first character it cannot use, so the end check is what refuses
  // trailing text: "1.2.3" parses as 1.2 and leaves ".3". "1e3" would be consumed whole, and it is
  // the plain test that refuses it. A lone "." gives an error code, and "0" fails the comparison
  // with 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (!plain || error != std::errc() || end != text.data() + text.size() || !(seconds > 0))
    return "--time-limit needs a number of seconds above 0, such as 60 or 0.5, got '" + std::string(text) +
           "'";
  line.time_limit = std::min(seconds, kLongestTimeLimit);
  return std::nullopt;
}

std::optional<std::string> set_top(std::string_view text, CommandLine& line) {
  std::uint64_t count = 0;
  // For an unsigned type from_chars accepts no sign, so "-1" is an error instead of wrapping to a
  // huge count. 2^64 itself is reported as out of range, "10x" is caught because end stops at the
  // x, and 0 is refused by its own test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || count == 0)
    return "--top needs a whole number of models from 1 to 2^64-1, got '" + std::string(text) + "'";
  line.models = count;
  return std::nullopt;
}

std::optional<std::string> set_falsified(std::string_view path, CommandLine& line) {
  // "--falsified=" gets this far, because apply_option checks for the '=' and not for text after
  // it.
  if (path.empty()) return std::string("--falsified needs a file name");
  line.falsified_path = std::string(path);
  return std::nullopt;
}

std::optional<std::string> set_model_style(std::string_view style, CommandLine& line) {
  if (style == "literals")
    line.model_style = maxsat::ModelStyle::literals;
  else if (style == "bits")
    line.model_style = maxsat::ModelStyle::bits;
  else
    return "unknown model style '" + std::string(style) + "' (literals or bits)";
  return std::nullopt;
}

// The value is left unnamed because apply_option has already refused one for this option; the same
// holds for the help and version setters.
std::optional<std::string> set_quiet(std::string_view, CommandLine& line) {
  line.quiet = true;
  return std::nullopt;
}

std::optional<std::string> ask_for_help(std::string_view, CommandLine& line) {
  line.request = CommandLine::Request::help;
  return std::nullopt;
}

std::optional<std::string> ask_for_version(std::string_view, CommandLine& line) {
  // Help wins over version in either order: "--help --version" keeps help because the request is
  // no longer solve, and "--version --help" is overwritten by ask_for_help.
  if (line.request == CommandLine::Request::solve) line.request = CommandLine::Request::version;
  return std::nullopt;
}

constexpr maxsat::OptionChoice kModelStyles[] = {
    {"literals", "a list of literals (v 1 -2 3 ...)"},
    {"bits", "a 0/1 string, character i for variable i"},
};

constexpr maxsat::OptionChoice kEngines[] = {
    {"auto", "the engine, or engines taking turns, that suit the instance"},
    {"core-guided", "core-guided search on a SAT solver"},
    {"branch-and-bound", "branch and bound with lower bounds from inconsistent subsets"},
    {"clique", "a heaviest clique: independent-set problems only"},
    {"mip", "branch and cut on the 0-1 integer program, with COIN-OR CBC"},
};

// The order of the rows is the order option_docs returns and help_text shows. The "--" row is
// there for its description alone.
constexpr OptionSpec kOptions[] = {
    {{.name = "--time-limit",
      .argument = "SECONDS",
      .doc = "stop after SECONDS of wall-clock time from the start and print the best model so far "
             "(s SATISFIABLE, exit 10), unless the optimum is proven by then",
      .range = "a decimal number above 0",
      .default_value = "no limit"},
     set_time_limit},
    {{.name = "--top",
      .argument = "N",
      .doc = "print up to N best models in order of cost, the optimum first; each further one comes as a c "
             "line, its o line and its v line",
      .range = "1 to 2^64-1",
      .default_value = "1"},
     set_top},
    {{.name = "--falsified",
      .argument = "FILE",
      .doc = "write the soft clauses the answer's model falsifies to FILE, a line each: its position among "
             "the file's soft clauses (from 1), its weight, its literals and 0 (empty without a model)",
      .range = "a file other than the instance and the run file",
      .default_value = "none"},
     set_falsified},
    {{.name = "--model",
      .argument = "STYLE",
      .doc = "how the v line shows the model",
      .choices = kModelStyles,
      .default_value = "literals for classic input, bits for 2022-format input"},
     set_model_style},
    {{.name = "--quiet",
      .doc = "print only the s line, the final o line and the v line (and --top's c lines)"},
     set_quiet},
    {{.name = "--engine",
      .argument = "NAME",
      .doc = "search with this engine, for comparing them",
      .choices = kEngines,
      .default_value = "auto"},
     set_engine},
    {{.name = "--help", .doc = "print this help and exit"}, ask_for_help},
    {{.name = "--version", .doc = "print the version and exit"}, ask_for_version},
    {{.name = "--", .doc = "end of options: the arguments after it are never options"}, nullptr},
};

// Names must match in full, so an abbreviation such as "--eng" is unknown. Skipping rows without a
// setter means "--=x", whose name part is "--", ends as an unknown option and not as a call
// through a null pointer.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& option : kOptions)
    if (option.doc.name == name && option.set != nullptr) return &option;
  return nullptr;
}

// One argument that starts with "--" (not "--" itself); an error message when it is no valid option.
std::optional<std::string> apply_option(std::string_view arg, CommandLine& line) {
  // The split is at the first '=', so "--falsified=a=b" names the file "a=b". Without an '=' the
  // position is npos and substr returns the whole argument as the name.
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const OptionSpec* option = find_option(name);
  if (option == nullptr)
    return "unknown option '" + std::string(arg) +
           "' (an instance whose name starts with '--' is written ./" + std::string(arg) + ")";
  const bool has_value = equals != std::string_view::npos;
  const std::string_view argument = option->doc.argument;
  if (argument.empty() && has_value)
    return "option '" + std::string(name) + "' takes no value, got '" + std::string(arg) + "'";
  // A value must sit in the same argument: "--top 3" fails here at "--top", before the 3 is looked
  // at.
  if (!argument.empty() && !has_value)
    return "option '" + std::string(name) + "' needs a value: " + maxsat::option_synopsis(option->doc);
  return option->set(has_value ? arg.substr(equals + 1) : std::string_view(), line);
}

}  // namespace

// The text is built on the first call and kept for the life of the program, so the returned
// reference stays valid and later calls cost nothing more. The option and environment entries come
// from the tables, while the prose around them, which also names --top and --falsified, is written
// by hand.
const std::string& help_text() {
  static const std::string text =
      "Usage: molvane [OPTION]... INSTANCE [RUNFILE]\n"
      "Prove the optimum of a weighted partial MaxSAT instance and print it, with a model, in the MaxSAT\n"
      "evaluation's output format. The second stage of truvik_to_molvane; it also runs on its own.\n"
      "\n"
      "INSTANCE is read plain, gzip or xz compressed, in the classic format (p wcnf / p cnf header) or the\n"
      "2022 format (h for hard clauses). RUNFILE, when given, is the first stage's output: its last model\n"
      "is checked and becomes the starting upper bound; a missing or garbled run file is ignored.\n"
      "\n"
      "Options:\n" +
      maxsat::help_entries(option_docs()) +
      "\n"
      "Environment (a value that is not valid is named in a c line and ignored):\n" +
      maxsat::help_entries(environment_docs()) +
      "\n"
      "Output (standard output):\n"
      "  c ...     comments: what was read, progress, the bounds as they close\n"
      "  o COST    the cost of each better model, as it is found (the run file's at once, once checked)\n"
      "  s STATUS  OPTIMUM FOUND, UNSATISFIABLE (the hard clauses have no model), SATISFIABLE (a model\n"
      "            without proof: interrupted) or UNKNOWN\n"
      "  v ...     the model: a 0/1 string for 2022-format input, literals for classic input\n"
      "With --top=N, one s line, for the first model; each further model is the optimum of the instance\n"
      "with the models before it excluded, and comes as a c line, its o line and its v line. Fewer come\n"
      "when the instance has fewer models, or when a stop comes before the next one is proven.\n"
      "\n"
      "SIGINT or SIGTERM stops the search at once: the best model so far is printed.\n"
      "\n"
      "Exit status:\n"
      "  30  optimum found\n"
      "  20  the hard clauses have no model\n"
      "  10  a model without proof of optimality (interrupted, or the time limit reached)\n"
      "   0  unknown: stopped before any model was found\n"
      "   1  bad command line or unreadable instance\n"
      "  74  the answer could not be written (to standard output or the --falsified file: a full disk, a\n"
      "      closed pipe or descriptor); standard error says what failed\n";
  return text;
}

std::vector<maxsat::OptionDoc> option_docs() {
  std::vector<maxsat::OptionDoc> docs;
  for (const OptionSpec& option : kOptions) docs.push_back(option.doc);
  return docs;
}

std::vector<maxsat::OptionDoc> environment_docs() {
  std::vector<maxsat::OptionDoc> docs = engine_environment_docs();
  docs.push_back(maxsat::kPhaseTraceVariable);
  return docs;
}

// The variables are read through the given function, so a caller can supply its own lookup.
// Warnings are returned within the settings, which leaves printing them to the caller.
EnvironmentSettings read_environment(const maxsat::Environment& environment) {
  EnvironmentSettings settings;
  settings.engines = engine_options_from(environment, settings.warnings);
  settings.phase_trace = maxsat::phase_trace_from(environment);
  return settings;
}

// Stops at the first wrong option, with its message in error; on success error is left untouched.
// A repeated option overwrites the earlier value, so "--top=2 --top=5" asks for 5 models.
std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error) {
  CommandLine line;
  std::vector<std::string> positional;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Just two leading dashes make an option, so "-" and "-x" count as paths. Once "--" has been
    // seen, even "--help" is a path, and so is a second "--".
    if (options_ended || !arg.starts_with("--")) {
      positional.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (const std::optional<std::string> wrong = apply_option(arg, line)) {
      error = *wrong;
      return std::nullopt;
    }
  }
  // This comes before the count of paths, so that "--help" works without an instance. The loop has
  // already run to its end by then, so a wrong option after "--help" is still an error.
  if (line.request != CommandLine::Request::solve) return line;
  if (positional.empty() || positional.size() > 2) {
    error = positional.empty() ? "missing instance file" : "too many arguments";
    return std::nullopt;
  }
  // Position alone tells the two paths apart: the instance first, then the run file, whose field
  // keeps its initial value when one path is given.
  line.instance_path = positional[0];
  if (positional.size() == 2) line.run_file_path = positional[1];
  return line;
}

}  // namespace molvane
