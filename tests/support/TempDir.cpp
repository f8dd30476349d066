#include "tests/support/TempDir.h"

#include <random>
#include <stdexcept>

#include "core/Utf8Path.h"

namespace quorrel {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Letters of three scripts in the name: every path a test builds in here goes through
        // the program's UTF-8 conversions.
        const fs::path candidate = fs::temp_directory_path() /
                                   Utf8Path::ToPath("quorrel-test-µ-Ж-测-" + std::to_string(gen()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const {
    return Utf8Path::FromPath(path_ / Utf8Path::ToPath(name));
}

}  // namespace quorrel
