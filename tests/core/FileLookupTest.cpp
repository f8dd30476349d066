#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/CTraceData.h"
#include "core/FileLookup.h"
#include "core/FolderListings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

namespace fs = std::filesystem;

bool TellsCaseApart(const TempDir& dir) {
    WriteBytes(dir / "probe", {});
    const bool apart = !fs::exists(dir.Path() / "PROBE");
    fs::remove(dir.Path() / "probe");
    return apart;
}

TEST(FileLookupTest, MatchesEachPartWithoutRegardToCasePreferringExactMatches) {
    TempDir dir;
    if (!TellsCaseApart(dir)) {
        GTEST_SKIP() << "this file system does not tell case apart: every name is found as given";
    }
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
        {"data/", "DATA/"},
        {"Data/ONLY.LPT", std::nullopt},   // the exact folder is taken: the others are not searched
        {"DATA/only.lpt/", std::nullopt},  // a file used as a folder
        {"DATA/ONLY.LPT/", std::nullopt},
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

// With two links to their own folder, "a" and "A", each level of "a/A/a/..." has two spellings
// that exist. One is taken per level, so 24 levels are 24 steps, not 2^24 tries.
TEST(FileLookupTest, TakesOneSpellingPerLevel) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need administrator rights or developer mode on Windows";
#else
    TempDir dir;
    if (!TellsCaseApart(dir)) GTEST_SKIP() << "this file system does not tell case apart";
    fs::create_directory_symlink(".", dir.Path() / "a");
    fs::create_directory_symlink(".", dir.Path() / "A");
    WriteBytes(dir / "Run.lpt", {});
    std::string deep;
    for (int level = 0; level < 24; ++level) deep += level % 2 == 0 ? "a/" : "A/";
    EXPECT_EQ(FileLookup::Resolve(dir / (deep + "missing.lpt")), std::nullopt);
    EXPECT_EQ(FileLookup::Resolve(dir / (deep + "RUN.LPT")), dir / (deep + "Run.lpt"));
#endif
}

// Within a run a folder is read once, yet no lookup goes wrong for it: a CSV the run saved is
// found, an entry gone since is looked for anew, and every spelling of the folder shares what
// was read. Outside a run every lookup reads the folder as it is.
TEST(FileLookupTest, ARunsListingsSeeItsOwnSavesAndEntriesGoneSince) {
    TempDir dir;
    if (!TellsCaseApart(dir)) GTEST_SKIP() << "this file system does not tell case apart";
    const std::string folder = dir / "data";
    fs::create_directory(folder);
    WriteBytes(dir / "data/b.lpt", {});
    CTraceData trace;
    trace.points = {{10.0f, -80000}};
    {
        const FolderListings::Scope run;
        ASSERT_EQ(FileLookup::Resolve(folder + "/B.LPT"), folder + "/b.lpt");  // read here

        // Saved by the run: found in another case, under the exact spelling first.
        ASSERT_TRUE(trace.SaveCsv((folder + "/B.csv").c_str()));
        EXPECT_EQ(FileLookup::Resolve(folder + "/b.CSV"), folder + "/B.csv");
        ASSERT_TRUE(trace.SaveCsv((folder + "/A.csv").c_str()));
        EXPECT_EQ(FileLookup::Resolve(folder + "/a.csv"), folder + "/A.csv");
        // Another spelling of the folder is the same folder.
        EXPECT_EQ(FileLookup::Resolve(dir / "DATA/a.CSV"), dir / "data/A.csv");

        // Renamed under the run: the name it had is gone, the new one is found.
        fs::rename(folder + "/b.lpt", folder + "/B.Lpt");
        EXPECT_EQ(FileLookup::Resolve(folder + "/b.lpt"), folder + "/B.Lpt");
        // A save that fails adds nothing.
        EXPECT_FALSE(trace.SaveCsv((folder + "/none/C.csv").c_str()));
        EXPECT_EQ(FileLookup::Resolve(folder + "/c.csv"), std::nullopt);
    }
    WriteBytes(dir / "data/Late.lpt", {});
    EXPECT_EQ(FileLookup::Resolve(folder + "/late.LPT"), folder + "/Late.lpt");
}

}  // namespace

}  // namespace quorrel
