// The heritage sub-commands of corvane-data: hillforts, roman-roads, swiss-years, monuments,
// monuments-wales and density.
#pragma once

#include <ostream>
#include <string>

namespace corvane::data {

bool isHeritageCommand(const std::string& name);
void heritageUsage(std::ostream& out);
// argv[0] is the sub-command. Returns the process's exit status.
int runHeritageCommand(int argc, char** argv);

}  // namespace corvane::data
