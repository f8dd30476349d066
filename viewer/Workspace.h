#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// What the viewer shows, as a small JSON file that reopens it: the traces, the band and carrier
// as typed, the plot's view, and the settings of the analysis that later reads them. Paths are
// the system's own bytes (UTF-8 where they are valid); a trace under the workspace's folder is
// kept relative to it, so that the folder can move with its workspace.
//
//   {
//     "format": "quorrel-workspace", "version": 1,
//     "traces": [{"path": "run1.lpt"}, {"path": "/data/run2.lpt", "shown": false}],
//     "band": {"from": "1k", "to": "10M"}, "carrier": "100M",
//     "view": {"offset_hz": [10, 1e7], "level_db": [-170, -60]},
//     "normalize_to": "2.4G", "mask": "limits.csv",
//     "markers": [{"trace": 0, "offset_hz": 1000}, {"trace": 1, "offset_hz": 1e5}],
//     "reference": 0, "difference": true, "smoothing": 2
//   }
//
// A path that is not UTF-8 is written as {"path_hex": ...}, its bytes in hex; a trace may be
// given as its path alone ("run1.lpt"), a marker as its offset alone (on the first trace). Every
// key but "format", "version" and "traces" may be left out; keys this version does not know are
// passed over.
class Workspace {
public:
    struct Trace {
        std::string path;  // absolute once read (or as the viewer holds it)
        bool shown = true;
    };
    struct Marker {
        int trace = 0;  // index in `traces`
        double offsetHz = 0;
        bool operator==(const Marker&) const = default;
    };
    struct View {
        double fromHz = 0, toHz = 0, fromDb = 0, toDb = 0;
    };

    static constexpr int kVersion = 1;
    // Larger files are not read: a workspace is a few kilobytes.
    static constexpr std::size_t kMaxBytes = 4 << 20;

    std::vector<Trace> traces;
    std::string bandFrom, bandTo;  // as typed, empty for none
    std::string carrier;           // as typed, empty for none
    std::optional<View> view;
    // How the traces are judged and shown: the frequency the levels are normalised to (as
    // typed), the mask file, the markers, the index in `traces` of the reference trace and
    // whether the difference to it is shown, and the smoothing aperture in percent of a decade
    // (0 for off).
    std::string normalizeTo;
    std::string mask;
    std::vector<Marker> markers;
    std::optional<int> reference;
    bool difference = false;
    std::optional<double> smoothingPercent;

    // The JSON text of the workspace to be saved as `workspacePath` (bytes), ending in a line
    // feed; paths under its folder are written relative to it.
    std::string ToJson(const std::string& workspacePath) const;

    // Reads the text of the workspace file `workspacePath`; relative paths are taken from its
    // folder. False with `error` worded for a user ("not JSON: ...", "\"traces\" is missing")
    // when the text is no workspace.
    static bool FromJson(std::string_view text, const std::string& workspacePath, Workspace& into,
                         std::string& error);

    // `path` relative to `folder` when it lies within it, else `path` itself; both absolute.
    static std::string Relative(const std::string& path, const std::string& folder);
    // `path` taken from `folder` when relative, with "." and ".." resolved by name.
    static std::string Resolved(const std::string& path, const std::string& folder);
    // The folder of `file` (absolute: the working folder's for a bare name).
    static std::string FolderOf(const std::string& file);
};

}  // namespace quorrel
