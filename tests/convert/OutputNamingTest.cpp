/*
 * Checks the helpers that name a CSV output. Automatic swaps the file name's last extension for
 * ".csv". BesideTrace puts that name into the trace's real folder, and FileName keeps the last
 * path part. Join glues a folder and a name together. Each test compares exact strings for fixed
 * inputs, and the cases with backslash separators run only on Windows.
 */
#include "convert/OutputNaming.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrel {

namespace {

// Pairs an input path with the exact text Automatic must return for it.
struct NamingCase {
    const char* upperPath;
    const char* automatic;
};

TEST(OutputNamingTest, AutomaticNameCutsAtTheLastDotOfTheFileName) {
    const NamingCase cases[] = {
        {"/TRACES/RUN1.LPT", "/TRACES/RUN1.csv"},
        {"/DATA.OLD/TRACE.LPT", "/DATA.OLD/TRACE.csv"},
        {"/X/A.LPT.BAK", "/X/A.LPT.csv"},
        {"RUN.LPT", "RUN.csv"},
        // No "." in the file name: the whole name is kept.
        {"/DATA/RUN.LPT/TRACE", "/DATA/RUN.LPT/TRACE.csv"},
        {"TRACE", "TRACE.csv"},
        {"/DATA/.LPT", "/DATA/.csv"},
#ifdef _WIN32
        {"C:\\DATA.OLD\\TRACE.LPT", "C:\\DATA.OLD\\TRACE.csv"},
        {"C:\\RUN.LPT\\TRACE", "C:\\RUN.LPT\\TRACE.csv"},
#endif
    };
    // Only a dot after the last separator counts: "/X/A.LPT.BAK" loses only ".BAK", and
    // "/DATA/.LPT" keeps an empty stem and gives "/DATA/.csv".
    for (const NamingCase& c : cases) {
        EXPECT_EQ(OutputNaming::Automatic(c.upperPath), c.automatic) << c.upperPath;
    }
}

TEST(OutputNamingTest, CsvGoesIntoTheRealFolderUnderTheShownName) {
    // The folder keeps the real path's case ("/home/ann/Traces"), while the name comes from the
    // second argument ("RUN1.csv").
    EXPECT_EQ(OutputNaming::BesideTrace("/home/ann/Traces/run1.lpt", "/HOME/ANN/TRACES/RUN1.csv"),
              "/home/ann/Traces/RUN1.csv");
    EXPECT_EQ(OutputNaming::BesideTrace("run1.lpt", "RUN1.csv"), "RUN1.csv");
    EXPECT_EQ(OutputNaming::FileName("/a/b.csv"), "b.csv");
    EXPECT_EQ(OutputNaming::FileName("b.csv"), "b.csv");
}

TEST(OutputNamingTest, JoinPutsExactlyOneSlashBetween) {
    EXPECT_EQ(OutputNaming::Join("out", "A.csv"), "out/A.csv");
    // Trailing separators on the folder are collapsed, and an empty folder gives the bare name.
    EXPECT_EQ(OutputNaming::Join("out//", "A.csv"), "out/A.csv");
    EXPECT_EQ(OutputNaming::Join("/", "A.csv"), "/A.csv");
    EXPECT_EQ(OutputNaming::Join("", "A.csv"), "A.csv");
#ifdef _WIN32
    EXPECT_EQ(OutputNaming::Join("C:\\out\\", "A.csv"), "C:\\out/A.csv");
    EXPECT_EQ(OutputNaming::Join("C:\\", "A.csv"), "C:/A.csv");
#endif
}

}  // namespace

}  // namespace quorrel
