#pragma once

#include <string>

namespace quorrel {

// How a Convert run names and places its CSV files.
namespace OutputNaming {
// True for a character that ends a folder name in a path: "/", and on Windows also "\" and
// the ":" of a drive.
bool IsSeparator(char c);

// The part of `path` after its last separator.
std::string FileName(const std::string& path);

// `path` up to and including its last separator; empty when it has none.
std::string Folder(const std::string& path);

// `name` inside `folder`, with exactly one "/" between them (any separators that end
// `folder` are dropped first; an empty folder gives the bare name).
std::string Join(const std::string& folder, const std::string& name);

// The automatic output name for a trace path that the reader has upper-cased: the path up
// to, not including, its last ".", then ".csv". When that "." stands in a folder, so that
// the file name itself has none, ".csv" follows the whole path instead: the CSV stays
// beside its trace and different traces never share one output.
std::string Automatic(const std::string& upperPath);

// Where a CSV whose shown name is `shownPath` is written: the folder that really holds the
// trace (`realTracePath`, as found on disk), under the file name of `shownPath`.
std::string BesideTrace(const std::string& realTracePath, const std::string& shownPath);
}  // namespace OutputNaming

}  // namespace quorrel
