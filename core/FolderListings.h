#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// What the folders of a run hold, each folder read once per run, so that N names looked up in a
// folder of M entries cost in proportion to N + M. Listings are kept only while a Scope is alive
// (a run); outside one, every question reads the folder anew. A folder is known by its identity
// (device and inode), so that every spelling of it shares one listing. Thread-safe.
namespace FolderListings {
// Keeps listings from its start to its end; scopes may nest, and the listings go with the
// last one.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// The names of the entries of the UTF-8 `folder` (the current folder when empty), in byte
// order; nullptr when it cannot be read, with the system's text in `error`.
std::shared_ptr<const std::vector<std::string>> Names(const std::string& folder,
                                                      std::string& error);

// The entry of `folder` whose name matches `name` without regard to ASCII case and comes first
// in byte order, or nothing. With `fresh`, the folder is read anew (for a listing that named
// an entry which has gone since).
std::optional<std::string> FirstMatch(const std::string& folder, const std::string& name,
                                      bool fresh = false);

// What a lookup without regard to case found for the UTF-8 `given` earlier in the run, since
// the run last saved a file; nothing outside a run.
std::optional<std::string> Found(const std::string& given);
void RememberFound(const std::string& given, const std::string& found);

// Tells the listings that the run has made the UTF-8 `path` (a CSV it saved), so that a later
// lookup in its folder sees it. Nothing happens when the path does not exist or its folder
// has no listing. Where memory runs short, the run's listings are let go instead.
void Added(std::string_view path) noexcept;
}  // namespace FolderListings

}  // namespace quorrel
