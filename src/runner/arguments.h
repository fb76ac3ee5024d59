#pragma once
// The application's entry-point arguments: the command line without the program path, each argument as UTF-8.
// An argument that is not valid text becomes an empty string and keeps its place.

#include <string>
#include <vector>

namespace tavrin::runner {

std::vector<std::string> entryArguments(int argc, const char* const* argv);

}  // namespace tavrin::runner
