/*
 * Parses corvane-data's argv against a table of commands and prints help from the same table.
 * runCommandLine picks the command named by argv[1], collects its options and bare words into
 * Arguments, checks required options, then calls the command's run. A mistake prints a message and
 * that command's help, and returns 2.
 */
#include "command_line.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace corvane::data {
namespace {

std::string synopsis(const Command& command) {
  std::string line = "usage: corvane-data " + command.name;
  for (const Option& o : command.options)
    line += o.required ? " " + o.name + " " + o.value : " [" + o.name + " " + o.value + "]";
  if (!command.words.empty()) line += " " + command.words;
  return line;
}

void printCommand(std::ostream& out, const Command& command) {
  out << synopsis(command) << "\n";
  std::size_t width = 0;
  for (const Option& o : command.options)
    if (!o.help.empty()) width = std::max(width, o.name.size() + 1 + o.value.size());
  for (const Option& o : command.options) {
    if (o.help.empty()) continue;
    const std::string left = o.name + " " + o.value;
    // Each option is padded to the widest name-and-value plus two spaces, so the help texts line
    // up. With "--out DIR" (9) the widest, it gets 2 spaces and "-x Y" gets 7. The width counts
    // only options with help, the same ones printed, so the subtraction cannot go below zero.
    out << "  " << left << std::string(width - left.size() + 2, ' ') << o.help << "\n";
  }
  if (!command.notes.empty()) out << command.notes;
}

int mistake(const Command& command, const std::string& message) {
  std::cerr << "corvane-data " << command.name << ": " << message << "\n";
  printCommand(std::cerr, command);
  return 2;
}

}  // namespace

void printUsage(std::ostream& out, const std::vector<Command>& commands) {
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i) out << "\n";
    printCommand(out, commands[i]);
  }
}

int runCommandLine(int argc, char** argv, const std::vector<Command>& commands) {
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    printUsage(std::cout, commands);
    return 0;
  }
  auto command =
      argc >= 2 ? std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == argv[1]; })
                : commands.end();
  // With no argv[1], only the full usage is printed; an unknown name adds a message first. Both
  // cases return 2.
  if (command == commands.end()) {
    if (argc >= 2) std::cerr << "corvane-data: unknown command " << argv[1] << "\n";
    printUsage(std::cerr, commands);
    return 2;
  }
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("-")) {
      // Bare words are refused when the command's words text is empty; otherwise any number of
      // them are kept in order.
      if (command->words.empty()) return mistake(*command, "unexpected " + arg);
      args.words.push_back(arg);
      continue;
    }
    auto known =
        std::find_if(command->options.begin(), command->options.end(), [&](const Option& o) { return o.name == arg; });
    if (known == command->options.end()) return mistake(*command, "unknown option " + arg);
    if (i + 1 >= argc) return mistake(*command, arg + " needs a value");
    // Every option takes the next argument as its value, even one starting with a dash, and a
    // repeated option keeps its last value.
    args.options[arg] = argv[++i];
  }
  for (const Option& o : command->options)
    if (o.required && args.get(o.name).empty()) return mistake(*command, o.name + " is required");
  try {
    const int status = command->run(args);
    // A run that returns 2 gets the command's help printed after its own message.
    if (status == 2) printCommand(std::cerr, *command);
    return status;
  } catch (const std::invalid_argument& e) {
    return mistake(*command, e.what());
  } catch (const std::exception& e) {
    std::cerr << "corvane-data " << command->name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvane::data
