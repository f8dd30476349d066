#pragma once

#include <functional>

namespace quorrel {

class CConverterDialog;

// The application: starts the main dialog and ends the program when it closes.
class CConverterApp {
public:
    CConverterApp() = default;
    virtual ~CConverterApp() = default;

    // Runs the main dialog modally to its end; returns false, so the program ends after it.
    virtual bool InitInstance();

    // Called with the main dialog before it is shown, to connect it to the rest of the program
    // (the viewer, where it is built).
    std::function<void(CConverterDialog&)> connectDialog;
};

// The one application object, there from static initialisation on.
extern CConverterApp theApp;

}  // namespace quorrel
