#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "FileLookup.h"
#include "TempDir.h"
#include "TraceBuilder.h"

namespace {

namespace fs = std::filesystem;

TEST(FileLookupTest, MatchesEachPartWithoutRegardToCasePreferringExactMatches) {
    TempDir dir;
    WriteBytes(dir / "probe", {});
    if (fs::exists(dir.Path() / "PROBE")) {
        GTEST_SKIP() << "this file system does not tell case apart: every name is found as given";
    }
    fs::remove(dir.Path() / "probe");
    for (const char* folder : {"Data", "DATA", "Other"}) fs::create_directory(dir.Path() / folder);
    for (const char* file :
         {"Data/run.lpt", "DATA/run.lpt", "DATA/only.lpt", "Other/Run.lpt", "Other/RUN.LPT"}) {
        WriteBytes(dir / file, {});
    }
    WriteBytes(dir / "plain.txt", {});
    WriteBytes(dir / "\xc3\xa4.lpt", {});  // "ä": not an ASCII letter

    struct Case {
        std::string given;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"Other/Run.lpt", "Other/Run.lpt"},  // exists as given
        {"other/rUN.lPT", "Other/RUN.LPT"},  // no exact part: the first match in sorted order
        {"data/RUN.LPT", "DATA/run.lpt"},
        {"Data/ONLY.LPT", "DATA/only.lpt"},  // the exact folder holds no match: the other one does
        {"DATA/./only.LPT", "DATA/./only.lpt"},
        {"Data/missing.lpt", std::nullopt},
        {"PLAIN.TXT/x.lpt", std::nullopt},  // a file is no folder
        {"\xc3\x84.lpt", std::nullopt},     // "Ä"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::optional<std::string> found = FileLookup::Resolve(dir / c.given);
        if (c.found) {
            EXPECT_EQ(found, dir / *c.found);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
    EXPECT_EQ(FileLookup::Resolve(""), std::nullopt);
}

}  // namespace
