#pragma once

namespace quorrel {

// The application: shows the main window modally and ends when it ends.
class CConverterApp {
public:
    // Runs the main window to its end; false, so the program ends rather than going on.
    bool InitInstance();
};

}  // namespace quorrel
