// The heritage sub-commands of corvane-data: hillforts, roman-roads, swiss-years, monuments,
// monuments-wales and density.
#pragma once

#include <vector>

#include "command_line.h"

namespace corvane::data {

// Their rows of the command table.
std::vector<Command> heritageCommands();

}  // namespace corvane::data
