#include "core/CTraceData.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "core/CsvText.h"
#include "core/FileLookup.h"
#include "core/FolderListings.h"
#include "core/NotEnoughMemory.h"
#include "core/SaveFile.h"
#include "core/TraceFile.h"
#include "core/TraceName.h"
#include "core/TraceReader.h"
#include "core/WarningHook.h"

namespace quorrel {

namespace {

constexpr char kCaption[] = "Error";
constexpr char kNameMessage[] = "Please specify a filename";
constexpr char kMemoryMessage[] = "Not enough memory\n";

// Why a load or a save failed, as LastError() tells it.
constexpr char kNoNameReason[] = "no file name was given";
constexpr char kNoExtensionReason[] = "the name does not contain \".LPT\"";

// The name check: `path` is upper-cased in place and must contain ".LPT"; `chosen` keeps the
// name as the caller chose it. Shows the name box and gives the reason when it fails.
bool CheckName(char* path, std::string& chosen, std::string& reason) {
    if (path != nullptr) {
        chosen = path;
        if (TraceName::UpperCaseAndCheck(path)) return true;
    }
    reason = path == nullptr ? kNoNameReason : kNoExtensionReason;
    WarningHook::Show(kNameMessage, kCaption);
    return false;
}

// Opens the file the caller named: the name as given, else the one found without regard to case.
// On failure `reason` says why the name as given could not be opened, or why the one found could
// not.
bool OpenChosen(TraceFile& file, const std::string& chosen, std::string& reason) {
    if (file.Open(chosen, reason)) return true;
    const std::optional<std::string> found = FileLookup::Resolve(chosen);
    if (!found || *found == chosen) return false;
    return file.Open(*found, reason);
}

// A load ended by a memory failure: the memory box, and the reason. The reason is a short text
// that may need memory itself; without any, it stays empty.
void FailForMemory(std::string& reason) {
    try {
        reason = kNotEnoughMemory;
    } catch (const std::bad_alloc&) {
    }
    WarningHook::Show(kMemoryMessage, kCaption);
}

}  // namespace

// The steps of a load: the name check, the open, then the walk through the file's blocks into
// points of its own. What the walk delivers replaces `points` when the load ends well, or when a
// memory failure ends it after a valid block; nothing else touches `points`.
bool CTraceData::LoadTrace(char* path) {
    lastError_.clear();
    try {
        std::string chosen;
        if (!CheckName(path, chosen, lastError_)) return false;
        TraceFile input;
        if (!OpenChosen(input, chosen, lastError_)) return false;

        std::vector<TracePoint> delivered;
        TraceReader::Result read = TraceReader::Read(input, delivered);
        switch (read.outcome) {
            case TraceReader::Outcome::Loaded:
                points.swap(delivered);
                return true;
            case TraceReader::Outcome::NoMemory:
                if (read.hasBlock) points.swap(delivered);
                FailForMemory(lastError_);
                return false;
            case TraceReader::Outcome::Failed:
                break;
        }
        lastError_ = std::move(read.error);
        return false;
    } catch (const std::bad_alloc&) {
        FailForMemory(lastError_);
        return false;
    } catch (const std::exception& e) {
        lastError_ = std::string("the file cannot be read: ") + e.what();
        return false;
    }
}

bool CTraceData::SaveCsv(const char* path) const {
    return Save(path, nullptr);
}

bool CTraceData::SaveCsv(const char* path, const std::string& csv) const {
    return Save(path, &csv);
}

bool CTraceData::Save(const char* path, const std::string* csv) const {
    lastError_.clear();
    try {
        if (path == nullptr) {
            lastError_ = kNoNameReason;
            return false;
        }
        const bool saved = csv != nullptr
                               ? SaveFile::Replace(path, *csv, lastError_)
                               : SaveFile::Replace(path, CsvText::Format(points), lastError_);
        FolderListings::Added(path);  // a lookup later in the run must find the new CSV
        return saved;
    } catch (const std::exception& failure) {
        try {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
            lastError_ = memory ? kNotEnoughMemory : failure.what();
        } catch (const std::bad_alloc&) {  // no memory left even for the reason
        }
        return false;
    }
}

}  // namespace quorrel
