// What a program's options and environment variables are, one entry each: the table its --help is printed
// from, and that its manual page is checked against (test_support/manual_page.h), so that the three say
// the same. The parsers keep their own setters beside these entries.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace maxsat {

// One of the names an option's value may be.
struct OptionChoice {
  std::string_view name = {};
  std::string_view doc = {};  // what it means; empty when the name says enough
};

// An option ("--name") or an environment variable ("NAME").
struct OptionDoc {
  std::string_view name = {};
  std::string_view argument = {};  // the value's placeholder ("N"); empty: the option takes no value
  std::string_view doc = {};       // what it does, in one sentence
  std::string_view range = {};     // what the value may be, when it is not one of `choices`
  std::span<const OptionChoice> choices = {};
  bool list_of_choices = false;         // the value is a comma-separated list of `choices`
  std::string_view default_value = {};  // what holds without it; empty for an option without a value
};

// Looks a variable up in the environment: std::getenv in the programs and the library, a table in tests.
using Environment = std::function<const char*(const char* name)>;

// "NAME=ARGUMENT", or the name alone for an option without a value.
std::string option_synopsis(const OptionDoc& option);

// The table as --help lists it, an entry each: its synopsis, its doc (wrapped), then what its value may
// be and its default.
std::string help_entries(std::span<const OptionDoc> table);

// Splits a comma-separated list, blanks around each item dropped, empty items skipped.
template <typename Each>
void for_each_listed(std::string_view list, Each each) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    const std::size_t first = item.find_first_not_of(" \t");
    item = first == std::string_view::npos ? std::string_view() : item.substr(first);
    item = item.substr(0, item.find_last_not_of(" \t") + 1);
    if (!item.empty()) each(item);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
}

}  // namespace maxsat
