/*
 * Turns environment variables into an EngineOptions, and describes the same variables for the
 * help. Two tables drive it: kVariables pairs a variable with the function that reads its text,
 * and kTechniques pairs a name that may be switched off with the flag it clears.
 * engine_options_from starts from the defaults and runs the reader of each variable that is set. A
 * reader changes only its own field or flags and appends a warning for text it refuses, so a
 * refused value leaves the remaining variables to be read.
 */
#include "exact_solver/shared_state/engine_options.h"

#include <charconv>
#include <string_view>

namespace molvane {

namespace {

// The range in engine_environment_docs() is written out by hand, so it has to change together with
// this.
constexpr unsigned kMostThreads = 256;

// A technique that MOLVANE_CORE_GUIDED_OFF switches off: its name, what the search does without it, and
// the option that turns it on. A new switch is a row here; --help, the manual page's check and the tests
// take the names from this table. A variable of its own is a row of kVariables below.
struct Technique {
  std::string_view name;
  std::string_view doc;
  // A pointer to member lets one loop clear whichever flag the matching row names.
  bool CoreGuidedOptions::*on;
};

constexpr Technique kTechniques[] = {
    {"minimisation", "cores as the SAT solver gives them, not minimised", &CoreGuidedOptions::minimize_cores},
    {"symmetries", "no lex-leader clauses for the formula's symmetries",
     &CoreGuidedOptions::break_symmetries},
    {"linear_beside", "no linear search on a thread beside the cores (equal soft weights only)",
     &CoreGuidedOptions::linear_search_beside},
    {"neighbourhood", "no SAT turns looking for a cheaper model near the best one",
     &CoreGuidedOptions::neighbourhood_turns},
    {"local_search", "no local-search turns from the best model while the cores' solves run out of budget",
     &CoreGuidedOptions::local_search_turns},
    {"deferral", "every soft clause goes into the SAT solver at once, also on large instances",
     &CoreGuidedOptions::defer_soft_clauses},
};

const std::vector<maxsat::OptionChoice>& technique_choices() {
  // Built on the first call and kept, so the returned reference stays good for later callers.
  static const std::vector<maxsat::OptionChoice> choices = [] {
    std::vector<maxsat::OptionChoice> list;
    for (const Technique& technique : kTechniques) list.push_back({technique.name, technique.doc});
    return list;
  }();
  return choices;
}

std::string technique_names() {
  std::string names;
  for (const Technique& technique : kTechniques)
    names += (names.empty() ? "" : ", ") + std::string(technique.name);
  return names;
}

void read_threads(std::string_view text, EngineOptions& options, std::vector<std::string>& warnings) {
  unsigned count = 0;
  // from_chars skips no blanks and stops at the first character that is not a digit, so success
  // alone is not enough: "3 " reads as 3 with `end` on the blank, and the comparison with the end
  // of the text refuses it. A number too large for unsigned comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count < 1 || count > kMostThreads) {
    warnings.push_back(std::string(kThreadsVariable) + "='" + std::string(text) +
                       "' is not a thread count from 1 to " + std::to_string(kMostThreads) +
                       "; using one per core");
    return;
  }
  options.threads = count;
}

void read_techniques_off(std::string_view list, EngineOptions& options, std::vector<std::string>& warnings) {
  maxsat::for_each_listed(list, [&](std::string_view name) {
    for (const Technique& technique : kTechniques) {
      if (technique.name != name) continue;
      options.core_guided.*technique.on = false;
      // Leaves the lambda only: the next name in the list is still looked up.
      return;
    }
    warnings.push_back(std::string(kCoreGuidedOffVariable) + " names '" + std::string(name) +
                       "', which is no technique of core-guided search (" + technique_names() + "): ignored");
  });
}

// Anything but empty or 0 switches the MIP engine off.
void read_mip_off(std::string_view value, EngineOptions& options, std::vector<std::string>&) {
  // The text is compared, not its number, so "00" switches the engine off.
  if (!value.empty() && value != "0") options.mip = false;
}

struct EngineVariable {
  const char* name;
  void (*read)(std::string_view value, EngineOptions& options, std::vector<std::string>& warnings);
};

// The order of the rows is the order in which warnings of different variables appear.
constexpr EngineVariable kVariables[] = {
    {kThreadsVariable, read_threads},
    {kCoreGuidedOffVariable, read_techniques_off},
    {kMipOffVariable, read_mip_off},
};

}  // namespace

std::vector<maxsat::OptionDoc> engine_environment_docs() {
  return {
      {.name = kThreadsVariable,
       .argument = "N",
       .doc = "the threads of branch and bound; 1 also keeps core-guided search on one thread",
       .range = "1 to 256",
       .default_value = "one per core, at most four"},
      {.name = kCoreGuidedOffVariable,
       .argument = "NAMES",
       .doc = "techniques of core-guided search to switch off, for measuring what each earns",
       .choices = technique_choices(),
       .list_of_choices = true,
       .default_value = "none"},
      {.name = kMipOffVariable,
       .argument = "VALUE",
       .doc = "the automatic engine never runs the MIP engine",
       .range = "anything but empty or 0",
       .default_value = "unset"},
  };
}

EngineOptions engine_options_from(const maxsat::Environment& environment,
                                  std::vector<std::string>& warnings) {
  EngineOptions options;
  // Only a null pointer counts as unset. A variable set to nothing still reaches its reader, which
  // is why an empty thread count gives a warning.
  for (const EngineVariable& variable : kVariables)
    if (const char* value = environment(variable.name)) variable.read(value, options, warnings);
  return options;
}

}  // namespace molvane
