/*
 * Reads the tagged items of one section of a roff manual page and compares them with a table of
 * option descriptions. manual_items() goes through the page line by line, keeping track of the
 * section, the nesting depth and whether a tag or an item's body is due; the helpers above it turn
 * each line into plain text and into the pieces it sets in bold. disagreements() then checks both
 * directions, table against page and page against table, and returns one message per mismatch, so
 * an empty result means that they agree.
 */
#include "test_support/manual_page.h"

#include <algorithm>
#include <fstream>

namespace test_support {

namespace {

// The text of a roff line with its escapes resolved: font changes and `\&` dropped, `\-` a hyphen.
std::string unescaped(std::string_view line) {
  // For example \fB\-\-time\fR becomes --time: each font change drops three characters and each \-
  // gives one hyphen. A backslash at the very end of the line is kept as it is.
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      text += line[i];
      continue;
    }
    const char next = line[++i];
    if (next == 'f' && i + 1 < line.size()) {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (next == '-' || next == 'e') {
      text += next == '-' ? '-' : '\\';
    } else if (next == ' ') {
      text += ' ';
    } else if (next != '&') {
      // An escape not handled here stays in the text with its backslash.
      text += '\\';
      text += next;
    }
  }
  return text;
}

// A macro's arguments: blank-separated, or quoted.
std::vector<std::string> arguments(std::string_view rest) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ' || rest[i] == '\t') {
      ++i;
      continue;
    }
    const bool quoted = rest[i] == '"';
    const std::size_t start = i + quoted;
    // For "a b" c the quoted word runs from 1 to 4 and gives a b, then c follows. Without a
    // closing quote or a further blank, find returns npos and the word runs to the end of the
    // line.
    const std::size_t end = std::min(rest.find(quoted ? '"' : ' ', start), rest.size());
    words.emplace_back(rest.substr(start, end - start));
    i = end + 1;
  }
  return words;
}

// The text a line puts on the page: its own for a text line, the arguments of a font macro (.B and .I
// join them with blanks, the alternating ones such as .BI without), nothing for any other request.
std::string line_text(const std::string& line) {
  // Both a dot and an apostrophe start a request in roff; every other line is text.
  if (line.empty() || (line[0] != '.' && line[0] != '\'')) return unescaped(line);
  const std::size_t blank = std::min(line.find(' '), line.size());
  const std::string macro = line.substr(1, blank - 1);
  const std::vector<std::string> words = arguments(std::string_view(line).substr(blank));
  static const std::vector<std::string> joined_with_blanks = {"B", "I", "SM"};
  static const std::vector<std::string> alternating = {"BI", "BR", "IB", "IR", "RB", "RI"};
  const bool blanks = std::count(joined_with_blanks.begin(), joined_with_blanks.end(), macro) > 0;
  // Requests that set no font put nothing on the page, and manual_items() relies on the empty text
  // to pass over them while it waits for a tag.
  if (!blanks && std::count(alternating.begin(), alternating.end(), macro) == 0) return "";
  std::string text;
  for (const std::string& word : words) {
    // .B with the words a and b gives "a b", while .BR with the same words gives "ab".
    if (blanks && !text.empty()) text += ' ';
    text += unescaped(word);
  }
  return text;
}

// The pieces of text set in bold within a text line: between \fB and the next font change.
void add_bold_spans(std::string_view line, std::vector<std::string>& bold) {
  for (std::size_t start = line.find("\\fB"); start != std::string_view::npos;
       start = line.find("\\fB", start)) {
    start += 3;
    const std::size_t end = std::min(line.find("\\f", start), line.size());
    bold.push_back(unescaped(line.substr(start, end - start)));
    // Stops at the font change, not after it, so that a \fB right there opens the next span.
    start = end;
  }
}

// What a line sets in bold: the arguments of .B, every other one of the alternating macros, and the \fB
// spans of any text.
void add_bold(const std::string& line, std::vector<std::string>& bold) {
  if (line.empty() || line[0] != '.') return add_bold_spans(line, bold);
  const std::size_t blank = std::min(line.find(' '), line.size());
  const std::string macro = line.substr(1, blank - 1);
  const std::vector<std::string> words = arguments(std::string_view(line).substr(blank));
  // Each bold word becomes an entry of its own: .BR fast , yields fast from position 0, and .RB (
  // fast ) yields it from position 1. Words in another font may still hold \fB spans.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool bold_word = macro == "B" || ((macro == "BI" || macro == "BR") && i % 2 == 0) ||
                           ((macro == "IB" || macro == "RB") && i % 2 == 1);
    if (bold_word)
      bold.push_back(unescaped(words[i]));
    else
      add_bold_spans(words[i], bold);
  }
}

// The name of a dot request without its arguments, TP for ".TP 4", and empty for a text line.
std::string request_of(const std::string& line) {
  if (line.empty() || line[0] != '.') return "";
  return line.substr(1, std::min(line.find(' '), line.size()) - 1);
}

// Splitting and joining again leaves single blanks between words, across line ends too, so a
// phrase broken over two lines of the page can still be found.
void append_words(std::string& text, const std::string& more) {
  for (const std::string& word : arguments(more)) {
    if (!text.empty()) text += ' ';
    text += word;
  }
}

bool mentions(const std::string& text, std::string_view phrase) {
  return text.find(phrase) != std::string::npos;
}

}  // namespace

std::vector<ManualItem> manual_items(const std::string& path, std::string_view section) {
  // A page that cannot be opened gives no items, and disagreements() then reports each table entry
  // as missing.
  std::ifstream page(path);
  std::vector<ManualItem> items;
  std::string line;
  bool in_section = false;
  bool tag_due = false;  // the line after a top-level .TP is its item's tag
  bool in_item = false;
  int depth = 0;  // of .RS ... .RE
  while (std::getline(page, line)) {
    const std::string request = request_of(line);
    if (request == "SH") {
      const std::vector<std::string> title = arguments(std::string_view(line).substr(3));
      // The title must be a single argument, so one of several words matches only when the page
      // quotes it.
      in_section = title.size() == 1 && title[0] == section;
      in_item = tag_due = false;
      continue;
    }
    if (!in_section) continue;
    // Inside .RS and .RE a .TP starts no item of its own: its text goes to the item around it. An
    // .RE too many leaves the depth at 0.
    if (request == "RS") ++depth;
    if (request == "RE") depth = std::max(0, depth - 1);
    if (depth == 0 && request == "TP") {
      tag_due = true;
      in_item = false;
      continue;
    }
    // A new paragraph at the top level ends the item, so what follows is not counted as its
    // description; within .RS it stays part of the item.
    if (depth == 0 && (request == "PP" || request == "LP" || request == "P")) in_item = tag_due = false;
    const std::string text = line_text(line);
    // Lines without text between .TP and the tag are passed over. The tag's own bold is not
    // recorded, only that of the lines after it.
    if (tag_due && !text.empty()) {
      items.push_back({text, "", {}});
      tag_due = false;
      in_item = true;
    } else if (in_item) {
      append_words(items.back().text, text);
      add_bold(line, items.back().bold);
    }
  }
  return items;
}

std::vector<std::string> disagreements(std::span<const maxsat::OptionDoc> table,
                                       const std::vector<ManualItem>& items, bool tagged_with_argument) {
  std::vector<std::string> found;
  // The tag must equal this text exactly, with the argument included or left out according to how
  // the section writes its tags.
  const auto tag_of = [&](const maxsat::OptionDoc& entry) {
    return tagged_with_argument ? maxsat::option_synopsis(entry) : std::string(entry.name);
  };
  for (const maxsat::OptionDoc& entry : table) {
    const std::string tag = tag_of(entry);
    const auto item =
        std::find_if(items.begin(), items.end(), [&](const ManualItem& i) { return i.tag == tag; });
    if (item == items.end()) {
      found.push_back(tag + ": no item on the page");
      continue;
    }
    // An empty range or default in the table asks nothing of the page.
    if (!entry.range.empty() && !mentions(item->text, entry.range))
      found.push_back(tag + ": the page does not give its range '" + std::string(entry.range) + "'");
    // A value has to be a bold piece by itself; the same word in plain text, or inside a longer
    // bold piece, does not count.
    for (const maxsat::OptionChoice& choice : entry.choices)
      if (std::find(item->bold.begin(), item->bold.end(), choice.name) == item->bold.end())
        found.push_back(tag + ": the page does not name its value '" + std::string(choice.name) + "'");
    if (!entry.default_value.empty() && !mentions(item->text, entry.default_value))
      found.push_back(tag + ": the page does not give its default '" + std::string(entry.default_value) +
                      "'");
  }
  // The other direction finds items whose option was removed or renamed in the table.
  for (const ManualItem& item : items) {
    const bool listed = std::any_of(table.begin(), table.end(), [&](const maxsat::OptionDoc& entry) {
      return tag_of(entry) == item.tag;
    });
    if (!listed) found.push_back(item.tag + ": on the page, but not in the program's table");
  }
  return found;
}

}  // namespace test_support
