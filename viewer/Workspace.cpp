/*
 * Turns a Workspace into JSON text and reads it back, checking every field on the way in. ToJson
 * makes trace and mask paths relative to the workspace's folder (FolderOf, then Relative) and
 * writes any path that is not UTF-8 as hex. FromJson checks the format and version, then each key
 * in turn, and resolves paths against the same folder with Resolved. It builds a local Workspace
 * and moves it into `into` only after every key passed, so a failed read leaves `into` as it was.
 * The helpers in the anonymous namespace check UTF-8, code hex and read fields with worded errors.
 */
#include "viewer/Workspace.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/ShownText.h"
#include "core/Utf8Path.h"

namespace quorrel {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The exact value "format" must hold for FromJson to accept the text.
const char kFormat[] = "quorrel-workspace";
// Lower-case digits for ToHex; FromHex also accepts upper case.
const char kHex[] = "0123456789abcdef";

// Walks the text one sequence at a time with ShownText::Utf8Length; a length of 0 means no valid
// sequence starts at `i`. An empty text counts as UTF-8.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = ShownText::Utf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Two digits per byte, high nibble first: the byte 0xE9 gives "e9". The cast to unsigned char
// stops bytes above 0x7F from shifting as negative values.
std::string ToHex(std::string_view bytes) {
    std::string hex;
    for (const char c : bytes) {
        hex.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
    }
    return hex;
}

// Odd lengths and any character that is not a hex digit give nullopt; "4A6b" gives the bytes 0x4A
// 0x6B. An empty text gives an empty string, which GetPath then rejects.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = hex[j];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            // Two digits give at most 255, so the value fits in one byte.
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// Writes `path` into `object` as "path", or as "path_hex" when it is not UTF-8.
void PutPath(json& object, const std::string& path) {
    if (IsUtf8(path)) {
        object["path"] = path;
    } else {
        object["path_hex"] = ToHex(path);
    }
}

// A string field in UTF-8, when present.
bool GetText(const json& object, const char* key, std::string& into, std::string& error) {
    // An absent or null key succeeds and leaves `into` untouched, so the field keeps its default;
    // only a value that is present and not a string fails.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) {
        error = std::string("\"") + key + "\" is not text";
        return false;
    }
    into = found->get<std::string>();
    return true;
}

// A path given as "path" or "path_hex" in `object`; `what` names it in an error.
bool GetPath(const json& object, const std::string& what, std::string& into, std::string& error) {
    // "path_hex" wins when both keys are present, and "path" is then not read.
    if (object.contains("path_hex")) {
        const json& hex = object["path_hex"];
        std::optional<std::string> bytes;
        if (hex.is_string()) bytes = FromHex(hex.get<std::string>());
        // A hex string that decodes to no bytes is rejected like bad hex.
        if (!bytes || bytes->empty()) {
            error = what + ": \"path_hex\" is not a path in hex";
            return false;
        }
        into = *bytes;
        return true;
    }
    const auto path = object.find("path");
    if (path == object.end() || !path->is_string() || path->get<std::string>().empty()) {
        error = what + ": \"path\" is missing or not text";
        return false;
    }
    into = path->get<std::string>();
    return true;
}

// Checks is_number first so that get<double> is never called on a non-number.
bool IsFinite(const json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

}  // namespace

// A relative file is made absolute against the working folder; if that fails, the parent of the
// relative path is returned. For "run.qws" in /home/x this gives "/home/x".
std::string Workspace::FolderOf(const std::string& file) {
    std::error_code error;
    fs::path path = Utf8Path::ToPath(file);
    if (path.is_relative()) {
        const fs::path absolute = fs::absolute(path, error);
        if (!error) path = absolute;
    }
    return Utf8Path::FromPath(path.lexically_normal().parent_path());
}

// Compares the normalised paths component by component before calling lexically_relative, so a
// file outside the folder is kept as it is rather than turned into "../" steps. "/data/a/run1.lpt"
// against "/data" gives "a/run1.lpt"; "/other/run.lpt" comes back unchanged.
std::string Workspace::Relative(const std::string& path, const std::string& folder) {
    const fs::path file = Utf8Path::ToPath(path).lexically_normal();
    const fs::path base = Utf8Path::ToPath(folder).lexically_normal();
    if (file.is_relative() || base.empty()) return path;
    auto f = file.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // the trailing separator of "/data/"
        if (f == file.end() || *f != *b) return path;
    }
    return Utf8Path::FromPath(file.lexically_relative(base));
}

// "../b/run.lpt" with folder "/data/a" gives "/data/b/run.lpt"; an absolute path is only
// normalised.
std::string Workspace::Resolved(const std::string& path, const std::string& folder) {
    const fs::path file = Utf8Path::ToPath(path);
    if (!file.is_relative()) return Utf8Path::FromPath(file.lexically_normal());
    return Utf8Path::FromPath((Utf8Path::ToPath(folder) / file).lexically_normal());
}

// Keys that hold their defaults are left out, which FromJson reads back as those same defaults.
std::string Workspace::ToJson(const std::string& workspacePath) const {
    const std::string folder = FolderOf(workspacePath);
    json root = json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    json list = json::array();
    for (const Trace& trace : traces) {
        json entry = json::object();
        PutPath(entry, Relative(trace.path, folder));
        // Only false is written, because a missing "shown" reads as true.
        if (!trace.shown) entry["shown"] = false;
        list.push_back(std::move(entry));
    }
    root["traces"] = std::move(list);
    // Written when either end was typed, with both keys present; one of them may be an empty
    // string.
    if (!bandFrom.empty() || !bandTo.empty()) root["band"] = {{"from", bandFrom}, {"to", bandTo}};
    if (!carrier.empty()) root["carrier"] = carrier;
    if (view) {
        root["view"] = {{"offset_hz", {view->fromHz, view->toHz}},
                        {"level_db", {view->fromDb, view->toDb}}};
    }
    if (!normalizeTo.empty()) root["normalize_to"] = normalizeTo;
    // The mask takes one of the two forms FromJson reads: a plain string, or an object with
    // "path_hex".
    if (!mask.empty()) {
        const std::string path = Relative(mask, folder);
        if (IsUtf8(path)) {
            root["mask"] = path;
        } else {
            root["mask"] = {{"path_hex", ToHex(path)}};
        }
    }
    if (!markers.empty()) {
        json list = json::array();
        for (const Marker& marker : markers)
            list.push_back({{"trace", marker.trace}, {"offset_hz", marker.offsetHz}});
        root["markers"] = std::move(list);
    }
    if (reference) root["reference"] = *reference;
    if (difference) root["difference"] = true;
    // A smoothing of 0 is still written, because the optional holds a value.
    if (smoothingPercent) root["smoothing"] = *smoothingPercent;
    // Texts typed by hand may hold bytes that are not UTF-8: they are written replaced.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool Workspace::FromJson(std::string_view text, const std::string& workspacePath, Workspace& into,
                         std::string& error) {
    // The size is checked before parsing, so an oversized text is never parsed.
    if (text.size() > kMaxBytes) {
        error = "too large for a workspace";
        return false;
    }
    // Parses without throwing; invalid JSON gives a discarded value instead.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not JSON";
        return false;
    }
    // The comparison fails for any "format" that is not exactly the string kFormat, including one
    // that is not text.
    if (!root.is_object() || !root.contains("format") || root["format"] != kFormat) {
        error = "not a Quorrel workspace";
        return false;
    }
    // The version must be a whole number from 1 up to kVersion; 2 gets the "later version"
    // message.
    if (!root.contains("version") || !root["version"].is_number_integer() ||
        root["version"].get<long long>() < 1) {
        error = "\"version\" is missing or not a whole number above 0";
        return false;
    }
    if (root["version"].get<long long>() > kVersion) {
        error = "written by a later version of the viewer (workspace version " +
                std::to_string(root["version"].get<long long>()) + ")";
        return false;
    }
    const std::string folder = FolderOf(workspacePath);
    Workspace workspace;
    const auto traces = root.find("traces");
    if (traces == root.end() || !traces->is_array()) {
        error = "\"traces\" is missing or not a list";
        return false;
    }
    // Errors number entries from 1, so the third entry is "trace 3".
    for (std::size_t i = 0; i < traces->size(); ++i) {
        const json& entry = (*traces)[i];
        const std::string what = "trace " + std::to_string(i + 1);
        Trace trace;
        // The bare-string form; an empty string falls through to "is not a path".
        if (entry.is_string() && !entry.get<std::string>().empty()) {
            trace.path = entry.get<std::string>();
        } else if (!entry.is_object()) {
            error = what + " is not a path";
            return false;
        } else {
            if (!GetPath(entry, what, trace.path, error)) return false;
            if (entry.contains("shown")) {
                if (!entry["shown"].is_boolean()) {
                    error = what + ": \"shown\" is not true or false";
                    return false;
                }
                trace.shown = entry["shown"].get<bool>();
            }
        }
        // Each trace path is resolved here, so a relative one becomes absolute whenever the
        // workspace's folder is.
        trace.path = Resolved(trace.path, folder);
        workspace.traces.push_back(std::move(trace));
    }
    if (const auto band = root.find("band"); band != root.end() && !band->is_null()) {
        if (!band->is_object()) {
            error = "\"band\" is not an object with \"from\" and \"to\"";
            return false;
        }
        if (!GetText(*band, "from", workspace.bandFrom, error) ||
            !GetText(*band, "to", workspace.bandTo, error)) {
            // Prefixes GetText's message, for example: band: "from" is not text.
            error = "band: " + error;
            return false;
        }
    }
    if (!GetText(root, "carrier", workspace.carrier, error) ||
        !GetText(root, "normalize_to", workspace.normalizeTo, error)) {
        return false;
    }
    if (const auto view = root.find("view"); view != root.end() && !view->is_null()) {
        // A range must be an array of two finite numbers that strictly rise, so [10, 10] fails; a
        // "view" that is not an object fails the same way.
        const auto pair = [&](const char* key, double& from, double& to) {
            if (!view->is_object() || !view->contains(key)) return false;
            const json& range = (*view)[key];
            if (!range.is_array() || range.size() != 2 || !IsFinite(range[0]) ||
                !IsFinite(range[1]) || !(range[0].get<double>() < range[1].get<double>())) {
                return false;
            }
            from = range[0].get<double>();
            to = range[1].get<double>();
            return true;
        };
        View shown;
        if (!pair("offset_hz", shown.fromHz, shown.toHz) ||
            !pair("level_db", shown.fromDb, shown.toDb) || !(shown.fromHz > 0)) {
            error =
                "\"view\" needs \"offset_hz\" and \"level_db\", each two rising numbers (offsets "
                "above 0)";
            return false;
        }
        workspace.view = shown;
    }
    // Any other value, an empty string included, reaches the second branch. `error` stays empty
    // there unless GetPath set it, so the generic message is used only when GetPath was not the
    // cause.
    if (const auto mask = root.find("mask"); mask != root.end() && !mask->is_null()) {
        if (mask->is_string() && !mask->get<std::string>().empty()) {
            workspace.mask = mask->get<std::string>();
        } else if (!mask->is_object() || !GetPath(*mask, "mask", workspace.mask, error)) {
            if (error.empty()) error = "\"mask\" is not a path";
            return false;
        }
        workspace.mask = Resolved(workspace.mask, folder);
    }
    // Read after "traces" so that each marker's trace index can be checked against their count.
    if (const auto markers = root.find("markers"); markers != root.end() && !markers->is_null()) {
        if (!markers->is_array()) {
            error = "\"markers\" is not a list of offsets";
            return false;
        }
        for (const json& marker : *markers) {
            Marker read;
            // Points at the marker itself for the bare-number form. An object without "trace"
            // keeps trace 0, and one without "offset_hz" leaves a null pointer that is rejected
            // below.
            const json* offset = &marker;
            if (marker.is_object()) {
                const auto trace = marker.find("trace");
                if (trace != marker.end() &&
                    (!trace->is_number_integer() || trace->get<long long>() < 0 ||
                     trace->get<long long>() >= static_cast<long long>(workspace.traces.size()))) {
                    error = "\"markers\" holds a trace that is not the index of one of the traces";
                    return false;
                }
                if (trace != marker.end()) read.trace = static_cast<int>(trace->get<long long>());
                const auto hz = marker.find("offset_hz");
                offset = hz == marker.end() ? nullptr : &*hz;
            }
            // With two traces, {"trace": 1, "offset_hz": 1e5} reads as trace 1 at 100000 Hz; an
            // offset of 0 or -5 is rejected.
            if (offset == nullptr || !IsFinite(*offset) || !(offset->get<double>() > 0)) {
                error = "\"markers\" holds something other than an offset above 0 Hz";
                return false;
            }
            read.offsetHz = offset->get<double>();
            workspace.markers.push_back(read);
        }
    }
    // Checked against the traces read above; 0 is valid only when at least one trace was read.
    if (const auto reference = root.find("reference");
        reference != root.end() && !reference->is_null()) {
        if (!reference->is_number_integer() || reference->get<long long>() < 0 ||
            reference->get<long long>() >= static_cast<long long>(workspace.traces.size())) {
            error = "\"reference\" is not the index of one of the traces";
            return false;
        }
        workspace.reference = static_cast<int>(reference->get<long long>());
    }
    // Unlike the other optional keys, a null here is not passed over: it fails the boolean check.
    if (const auto difference = root.find("difference"); difference != root.end()) {
        if (!difference->is_boolean()) {
            error = "\"difference\" is not true or false";
            return false;
        }
        workspace.difference = difference->get<bool>();
    }
    // 0 is accepted and stored, meaning smoothing is off.
    if (const auto smoothing = root.find("smoothing");
        smoothing != root.end() && !smoothing->is_null()) {
        if (!IsFinite(*smoothing) || smoothing->get<double>() < 0) {
            error = "\"smoothing\" is not a percentage of a decade";
            return false;
        }
        workspace.smoothingPercent = smoothing->get<double>();
    }
    // The only place `into` changes.
    into = std::move(workspace);
    return true;
}

}  // namespace quorrel
