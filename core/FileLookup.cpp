#include "FileLookup.h"

std::optional<std::string> FileLookup::Resolve(const std::string& path) { return path; }
