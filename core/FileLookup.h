#pragma once

#include <optional>
#include <string>

namespace quorrel {

// Finds the file a user named on a file system that tells case apart.
namespace FileLookup {
// The UTF-8 `path` as given when it exists; otherwise the existing path found part by part:
// at each part the exact spelling where it exists, else the first entry of the folder, in
// byte order, that matches without regard to ASCII case. nullopt when some part has no match,
// or when a file stands where a folder is needed (before a further part or a trailing "/").
// Within a run (a FolderListings::Scope) each folder is read once, and a path found is
// remembered until the run saves a file.
std::optional<std::string> Resolve(const std::string& path);
}  // namespace FileLookup

}  // namespace quorrel
