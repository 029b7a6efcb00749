// corvane-data's command line: one table of commands and their options drives both the parsing
// and --help, so a new command is one row.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::data {

struct Option {
  std::string name;   // "--out"
  std::string value;  // what it takes, as help shows it: "DIR"
  std::string help;   // one line; empty for an option that needs none
  bool required = false;
};

// What a command was given: its options by name, and the words that are no option.
struct Arguments {
  std::map<std::string, std::string> options;
  std::vector<std::string> words;

  bool has(const std::string& name) const { return options.count(name) > 0; }
  std::string get(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

struct Command {
  std::string name;
  std::vector<Option> options;
  std::string words;  // what the words are, as help shows them ("[MODULE...]"); empty: none taken
  std::string notes;  // further help lines
  // Returns the exit status: 0 done, 1 failed, 2 the arguments do not make sense (help follows).
  std::function<int(const Arguments&)> run;
};

// Help for every command of the table.
void printUsage(std::ostream& out, const std::vector<Command>& commands);

// Runs argv[1] of the table with the rest of argv; --help, -h and mistakes answered here.
int runCommandLine(int argc, char** argv, const std::vector<Command>& commands);

}  // namespace corvane::data
