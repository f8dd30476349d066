#pragma once

#include <string_view>

namespace quorrel {

// What makes a name a trace's, in the two senses the program knows.
namespace TraceName {
// How a folder, a drop or a viewer tells a trace file: the name ends in ".lpt" in any case.
bool Is(std::string_view name);

// The reader's own name check: `path` is upper-cased in place (ASCII letters only) and
// passes when it then contains ".LPT" anywhere, in a folder's name too.
bool UpperCaseAndCheck(char* path);
}  // namespace TraceName

}  // namespace quorrel
