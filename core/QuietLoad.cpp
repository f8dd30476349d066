#include "QuietLoad.h"

#include <new>
#include <string_view>
#include <utility>

#include "CTraceData.h"
#include "NotEnoughMemory.h"
#include "WarningHook.h"

namespace {

// Keeps the reader's messages in `message` (without a final line feed) for as long as it lives,
// then puts the handler it replaced back.
class MessageKeeper {
public:
    explicit MessageKeeper(std::string& message)
        : previous_(WarningHook::Install([&message](std::string_view text, std::string_view) {
              message.assign(text.substr(0, text.find_last_not_of('\n') + 1));
          })) {}
    ~MessageKeeper() { WarningHook::Install(std::move(previous_)); }
    MessageKeeper(const MessageKeeper&) = delete;
    MessageKeeper& operator=(const MessageKeeper&) = delete;

private:
    WarningHook::Handler previous_;
};

}  // namespace

bool QuietLoad::Load(const std::string& path, std::vector<TracePoint>& points,
                     std::string& reason) {
    try {
        std::string message;
        CTraceData trace;
        std::string name = path;  // LoadTrace upper-cases it in place
        bool loaded;
        {
            const MessageKeeper keeper(message);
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
