#include "core/FolderListings.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/Utf8Path.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace quorrel {

namespace fs = std::filesystem;

namespace {

std::string AsciiUpper(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// One folder's entries: every name (in byte order unless names came in since), and for each
// spelling without case the name that comes first.
struct Listing {
    std::shared_ptr<std::vector<std::string>> names = std::make_shared<std::vector<std::string>>();
    bool sorted = true;
    // Made at the first lookup: a folder that is only expanded needs none.
    bool indexed = false;
    std::unordered_map<std::string, std::string> firstByUpper;

    void IndexAll() {
        if (indexed) return;
        firstByUpper.reserve(names->size());
        for (const std::string& name : *names) Index(name);
        indexed = true;
    }

    // The names, to be changed: a list handed out earlier is copied, never changed under a
    // reader.
    std::vector<std::string>& Own() {
        if (names.use_count() > 1) names = std::make_shared<std::vector<std::string>>(*names);
        return *names;
    }

    void Index(const std::string& name) {
        auto [entry, added] = firstByUpper.try_emplace(AsciiUpper(name), name);
        if (!added && name < entry->second) entry->second = name;
    }
};

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The device and inode of `folder`, or nothing where they cannot be had (then nothing is kept).
std::optional<Identity> IdentityOf(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return std::nullopt;
#else
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
#endif
}

fs::path FolderPath(const std::string& folder) {
    return folder.empty() ? fs::path(".") : Utf8Path::ToPath(folder);
}

// Reads `folder` whole; nullptr with the system's text in `error` when it cannot be read. The
// names come in the folder's own order: they are sorted when asked for as a list.
std::shared_ptr<Listing> Read(const fs::path& folder, std::string& error) {
    auto listing = std::make_shared<Listing>();
    listing->sorted = false;
#ifdef _WIN32
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        listing->names->push_back(Utf8Path::FromPath(it->path().filename()));
    }
    if (ec) {
        error = ec.message();
        return nullptr;
    }
#else
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::generic_category().message(errno);
        return nullptr;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, ::closedir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        listing->names->emplace_back(name);
    }
    if (errno != 0) {
        error = std::generic_category().message(errno);
        return nullptr;
    }
#endif
    return listing;
}

std::mutex mutex;
int scopes = 0;
std::map<Identity, std::shared_ptr<Listing>> kept;
// Lookups of the run, from the path given to the path found; a save may change any answer.
std::unordered_map<std::string, std::string> foundPaths;

// The listing of `folder`: the one kept for its identity during a run, else read now (and kept
// when a run is on). With `fresh`, read now in any case.
std::shared_ptr<Listing> ListingOf(const std::string& folder, bool fresh, std::string& error) {
    const fs::path path = FolderPath(folder);
    std::optional<Identity> identity;
    {
        std::lock_guard lock(mutex);
        if (scopes > 0) identity = IdentityOf(path);
        if (identity && !fresh) {
            const auto found = kept.find(*identity);
            if (found != kept.end()) return found->second;
        }
    }
    std::shared_ptr<Listing> listing = Read(path, error);
    if (listing && identity) {
        std::lock_guard lock(mutex);
        if (scopes > 0) kept[*identity] = listing;
    }
    return listing;
}

}  // namespace

FolderListings::Scope::Scope() {
    std::lock_guard lock(mutex);
    ++scopes;
}

FolderListings::Scope::~Scope() {
    std::lock_guard lock(mutex);
    if (--scopes == 0) {
        kept.clear();
        foundPaths.clear();
    }
}

std::shared_ptr<const std::vector<std::string>> FolderListings::Names(const std::string& folder,
                                                                      std::string& error) {
    const std::shared_ptr<Listing> listing = ListingOf(folder, false, error);
    if (!listing) return nullptr;
    std::lock_guard lock(mutex);
    if (!listing->sorted) {
        std::vector<std::string>& names = listing->Own();
        std::sort(names.begin(), names.end());
        listing->sorted = true;
    }
    return listing->names;
}

std::optional<std::string> FolderListings::FirstMatch(const std::string& folder,
                                                      const std::string& name, bool fresh) {
    std::string error;
    const std::shared_ptr<Listing> listing = ListingOf(folder, fresh, error);
    if (!listing) return std::nullopt;
    std::lock_guard lock(mutex);
    listing->IndexAll();
    const auto found = listing->firstByUpper.find(AsciiUpper(name));
    if (found == listing->firstByUpper.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> FolderListings::Found(const std::string& given) {
    std::lock_guard lock(mutex);
    const auto at = foundPaths.find(given);
    if (at == foundPaths.end()) return std::nullopt;
    return at->second;
}

void FolderListings::RememberFound(const std::string& given, const std::string& path) {
    std::lock_guard lock(mutex);
    if (scopes > 0) foundPaths.insert_or_assign(given, path);
}

namespace {

// Added's work; may throw std::bad_alloc.
void AddName(std::string_view path) {
    const fs::path where = Utf8Path::ToPath(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(where, ec))) return;
    const fs::path folder = where.has_parent_path() ? where.parent_path() : fs::path(".");
    const std::string name = Utf8Path::FromPath(where.filename());
    std::lock_guard lock(mutex);
    if (scopes == 0) return;
    foundPaths.clear();
    const std::optional<Identity> identity = IdentityOf(folder);
    if (!identity) return;
    const auto listed = kept.find(*identity);
    if (listed == kept.end()) return;
    Listing& listing = *listed->second;
    // A name already listed is listed once.
    listing.IndexAll();
    const auto same = listing.firstByUpper.find(AsciiUpper(name));
    if (same != listing.firstByUpper.end()) {
        if (same->second == name) return;
        // Another spelling is known: is this very name listed already?
        if (std::find(listing.names->begin(), listing.names->end(), name) != listing.names->end()) {
            return;
        }
    }
    listing.Own().push_back(name);
    listing.sorted = false;
    listing.Index(name);
}

}  // namespace

void FolderListings::Added(std::string_view path) noexcept {
    try {
        AddName(path);
    } catch (const std::exception&) {
        // The listings could not take the name: they go, and later lookups read the folders
        // anew. Letting go asks for no memory.
        std::lock_guard lock(mutex);
        kept.clear();
        foundPaths.clear();
    }
}

}  // namespace quorrel
