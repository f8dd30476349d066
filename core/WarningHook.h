#pragma once

#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

namespace quorrel {

// Stands in for the reader's modal message boxes (warning icon, a single OK). Each thread has
// its own handler, so a front end that reads traces on one thread never swaps the handler of a
// run going on in another; the caller waits until the handler returns. With no handler
// installed on the calling thread, the text goes to standard error.
namespace WarningHook {
using Handler = std::function<void(std::string_view text, std::string_view caption)>;

void Show(std::string_view text, std::string_view caption);

// Writes "caption: text" to `stream` as one line: a text's own final line feed is not
// doubled. The default handler's output, for front ends that write to a terminal.
void Print(std::FILE* stream, std::string_view caption, std::string_view text);

// Installs a handler for the calling thread for as long as it lives (an empty one sends the
// text to standard error), then puts the one it replaced back.
class Scoped {
public:
    explicit Scoped(Handler handler);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    const Handler handler_;
    const Handler* const previous_;
};
}  // namespace WarningHook

}  // namespace quorrel
