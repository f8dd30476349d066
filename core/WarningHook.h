#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

// Stands in for the reader's modal message boxes (warning icon, a single OK). Each front end
// installs its own handler; the caller waits until the handler returns. With no handler
// installed, the text goes to standard error.
class WarningHook {
public:
    using Handler = std::function<void(std::string_view text, std::string_view caption)>;

    // Installs `handler` (an empty one restores the default) and returns the previous one.
    static Handler Install(Handler handler);
    static void Show(std::string_view text, std::string_view caption);

    // Writes "caption: text" to `stream` as one line: a text's own final line feed is not
    // doubled. The default handler's output, for front ends that write to a terminal.
    static void Print(std::FILE* stream, std::string_view caption, std::string_view text);
};
