#include "core/QuietLoad.h"

#include <new>
#include <string_view>
#include <utility>

#include "core/CTraceData.h"
#include "core/NotEnoughMemory.h"
#include "core/WarningHook.h"

namespace quorrel {

namespace QuietLoad {

bool Load(const std::string& path, std::vector<TracePoint>& points, std::string& reason) {
    try {
        std::string message;
        CTraceData trace;
        std::string name = path;  // LoadTrace upper-cases it in place
        bool loaded;
        {
            // The reader's messages, kept without a final line feed, in place of its boxes.
            const WarningHook::Scoped hook([&message](std::string_view text, std::string_view) {
                message.assign(text.substr(0, text.find_last_not_of('\n') + 1));
            });
            loaded = trace.LoadTrace(name.data());
        }
        if (loaded) {
            points = std::move(trace.points);
            return true;
        }
        reason = trace.LastError();
        if (reason.empty()) reason = message;
        if (reason.empty()) reason = "the file cannot be read as a trace";
    } catch (const std::bad_alloc&) {
        try {
            reason = kNotEnoughMemory;
        } catch (const std::bad_alloc&) {  // no memory left even for the reason
        }
    }
    return false;
}

}  // namespace QuietLoad

}  // namespace quorrel
