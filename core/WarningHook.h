#pragma once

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
};
