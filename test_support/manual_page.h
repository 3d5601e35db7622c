// A manual page read as a test needs it: the items of a section (what `.TP` lists, a tag and the text
// under it) as plain text, and where they disagree with a program's table of options.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maxsat_core/option_table.h"

namespace test_support {

struct ManualItem {
  std::string tag;                // "--top=N", "MOLVANE_THREADS"
  std::string text;               // what follows it up to the next item, nested lists (.RS ... .RE) included
  std::vector<std::string> bold;  // the pieces of that text set in bold, as values are
};

// The top-level items of the section `.SH NAME` of the page at `path`, fonts and escapes taken out,
// blanks collapsed. An unreadable page gives no item.
std::vector<ManualItem> manual_items(const std::string& path, std::string_view section);

// Where the items and the table disagree, a line each: an entry without an item, an item that does not
// give the entry's range or default or does not name (in bold) each of its values, an item of no entry.
// Options are tagged with their synopsis ("--top=N"), environment variables with their name alone
// (`tagged_with_argument` false).
std::vector<std::string> disagreements(std::span<const maxsat::OptionDoc> table,
                                       const std::vector<ManualItem>& items, bool tagged_with_argument);

}  // namespace test_support
