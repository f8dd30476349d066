// The workspace file on its own: what it writes, what it reads back, where its paths lead, and
// the files it refuses.

#include "viewer/Workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrel {

namespace {

// The workspace is written as /data/ws/bench.json and read as /moved/bench.json, so a path kept
// relative to the workspace folder lands under /moved while an absolute one stays as it was.
TEST(WorkspaceTest, PathsUnderItsFolderAreRelativeAndEverythingReadsBack) {
    Workspace saved;
    // Each trace pairs a path with whether it is shown; only the second is hidden. The cases are a
    // plain child, a child reached through "..", a sibling folder whose name shares the prefix
    // "/data/ws" yet must stay absolute, an unrelated folder, and a name that is not UTF-8.
    saved.traces = {{"/data/ws/run1.lpt", true},
                    {"/data/ws/sub/../sub/run2.LPT", false},
                    {"/data/wsx/run3.lpt", true},  // a sibling whose name begins alike
                    {"/elsewhere/run4.lpt", true},
                    {"/data/ws/caf\xFF.lpt", true}};  // not UTF-8
    saved.bandFrom = "1k";
    saved.bandTo = "1.5 MHz";
    saved.carrier = "100M";
    // Offset range in Hz, then level range in dB, as the read-back checks on fromHz, toHz, fromDb
    // and toDb show.
    saved.view = Workspace::View{12.5, 2e6, -171.5, -60};
    saved.normalizeTo = "2.4G";
    saved.mask = "/data/ws/limits.csv";
    // Each marker is a trace index and an offset in Hz; {4, 1e5} must appear as "trace": 4 and
    // "offset_hz": 100000.0.
    saved.markers = {{0, 1e3}, {4, 1e5}};
    saved.reference = 1;
    saved.difference = true;
    saved.smoothingPercent = 2;

    // ToJson takes the workspace file's own path; its folder decides which paths are written
    // relative.
    const std::string text = saved.ToJson("/data/ws/bench.json");
    // Fragments are matched verbatim, spacing after the colon included. The ".." path is expected
    // collapsed with its extension's case kept, and the non-UTF-8 name under "path_hex" in place
    // of "path".
    for (const char* written :
         {"\"path\": \"run1.lpt\"", "\"path\": \"sub/run2.LPT\"", "\"shown\": false",
          "\"path\": \"/data/wsx/run3.lpt\"", "\"path\": \"/elsewhere/run4.lpt\"",
          "\"path_hex\": \"636166ff2e6c7074\"", "\"mask\": \"limits.csv\"", "\"trace\": 4",
          "\"offset_hz\": 100000.0", "\"format\": \"quorrel-workspace\""}) {
        // On a miss the whole text is printed after the fragment.
        EXPECT_NE(text.find(written), std::string::npos) << written << "\n" << text;
    }

    // Read from where the folder moved to, the relative paths follow it.
    Workspace read;
    std::string error;
    ASSERT_TRUE(Workspace::FromJson(text, "/moved/bench.json", read, error)) << error;
    const std::vector<std::string> paths = {"/moved/run1.lpt", "/moved/sub/run2.LPT",
                                            "/data/wsx/run3.lpt", "/elsewhere/run4.lpt",
                                            "/moved/caf\xFF.lpt"};
    ASSERT_EQ(read.traces.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(read.traces[i].path, paths[i]);
        // Only the second trace was saved hidden.
        EXPECT_EQ(read.traces[i].shown, i != 1);
    }
    EXPECT_EQ(read.bandFrom, "1k");
    EXPECT_EQ(read.bandTo, "1.5 MHz");
    EXPECT_EQ(read.carrier, "100M");
    ASSERT_TRUE(read.view);
    EXPECT_EQ(read.view->fromHz, 12.5);
    EXPECT_EQ(read.view->toHz, 2e6);
    EXPECT_EQ(read.view->fromDb, -171.5);
    EXPECT_EQ(read.view->toDb, -60);
    EXPECT_EQ(read.normalizeTo, "2.4G");
    // The mask path follows the same rule as the traces: written as "limits.csv", read back under
    // /moved.
    EXPECT_EQ(read.mask, "/moved/limits.csv");
    EXPECT_EQ(read.markers, saved.markers);
    EXPECT_EQ(read.reference, 1);
    EXPECT_TRUE(read.difference);
    EXPECT_EQ(read.smoothingPercent, 2);

    // The least a workspace holds: its traces, as bare paths too; unknown keys pass.
    ASSERT_TRUE(Workspace::FromJson(
        R"({"format": "quorrel-workspace", "version": 1, "traces": ["a.lpt"], "later": {}})",
        "/w/x.json", read, error))
        << error;
    // A bare string counts as a trace path, resolved against /w, and the unknown "later" key is
    // accepted.
    ASSERT_EQ(read.traces.size(), 1u);
    EXPECT_EQ(read.traces[0].path, "/w/a.lpt");
    // `read` still holds the first read's values, so these checks also show that every field the
    // text lacks is reset.
    EXPECT_FALSE(read.view);
    EXPECT_TRUE(read.bandFrom.empty() && read.carrier.empty() && !read.reference);
    EXPECT_TRUE(read.mask.empty() && read.markers.empty() && !read.difference &&
                !read.smoothingPercent);

    // A marker given as its offset alone sits on the first trace.
    ASSERT_TRUE(Workspace::FromJson(R"({"format": "quorrel-workspace", "version": 1,
        "traces": ["a.lpt", "b.lpt"], "markers": [2e3, {"offset_hz": 5e3}, {"trace": 1,
        "offset_hz": 7e3}]})",
                                    "/w/x.json", read, error))
        << error;
    // A bare number and an object without "trace" both give trace 0; trace 1 is valid here because
    // two traces are listed.
    EXPECT_EQ(read.markers, (std::vector<Workspace::Marker>{{0, 2e3}, {0, 5e3}, {1, 7e3}}));
}

// Only the start of each error is compared, so the rest of a message may carry detail.
TEST(WorkspaceTest, FileThatIsNoWorkspaceIsRefusedWithItsReason) {
    const std::string head = R"({"format": "quorrel-workspace", "version": 1, )";
    struct Case {
        std::string text;
        std::string error;  // the start of it
    };
    // The view cases have an offset range that runs backwards or starts at 0; the oversized text
    // is all spaces, so "too large" shows the size is checked before any parsing.
    const std::vector<Case> cases = {
        {"", "not JSON"},
        {"{\"format\": \"quorrel-workspace\", ", "not JSON"},
        {"[1, 2]", "not a Quorrel workspace"},
        {R"({"traces": []})", "not a Quorrel workspace"},
        {R"({"format": "quorrel-workspace", "traces": []})", "\"version\" is missing"},
        {R"({"format": "quorrel-workspace", "version": 2, "traces": []})",
         "written by a later version"},
        {head + "\"traces\": {}}", "\"traces\" is missing or not a list"},
        {head + "\"traces\": [3]}", "trace 1 is not a path"},
        {head + "\"traces\": [\"a.lpt\", {\"path_hex\": \"6g\"}]}", "trace 2: \"path_hex\""},
        {head + "\"traces\": [{\"shown\": true}]}", "trace 1: \"path\" is missing"},
        {head + "\"traces\": [], \"band\": \"1k:1M\"}", "\"band\" is not an object"},
        {head + "\"traces\": [], \"carrier\": 1e8}", "\"carrier\" is not text"},
        {head + "\"traces\": [], \"view\": {\"offset_hz\": [1e6, 10], \"level_db\": [-1, 0]}}",
         "\"view\" needs"},
        {head + "\"traces\": [], \"view\": {\"offset_hz\": [0, 10], \"level_db\": [-1, 0]}}",
         "\"view\" needs"},
        {head + "\"traces\": [], \"markers\": [1e3, -5]}", "\"markers\" holds"},
        {head + "\"traces\": [\"a.lpt\"], \"markers\": [{\"trace\": 1, \"offset_hz\": 1e3}]}",
         "\"markers\" holds a trace"},
        {head + "\"traces\": [\"a.lpt\"], \"markers\": [{\"trace\": 0}]}", "\"markers\" holds"},
        {head + "\"traces\": [\"a.lpt\"], \"reference\": 1}", "\"reference\" is not the index"},
        {head + "\"traces\": [], \"smoothing\": \"2%\"}", "\"smoothing\" is not"},
        {std::string(Workspace::kMaxBytes + 1, ' '), "too large"},
    };
    for (const Case& c : cases) {
        Workspace read;
        // Set beforehand so that a refusal coming after fields have parsed, as in the smoothing
        // case, can be seen to leave the target untouched.
        read.carrier = "kept";
        std::string error;
        // Only the first 80 characters are printed, which keeps the oversized case readable.
        EXPECT_FALSE(Workspace::FromJson(c.text, "/w/x.json", read, error)) << c.text.substr(0, 80);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text.substr(0, 80);
        EXPECT_EQ(read.carrier, "kept");  // the workspace read into is left as it was
    }
}

}  // namespace

}  // namespace quorrel
