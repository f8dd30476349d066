#pragma once

// The application: starts the main dialog and ends the program when it closes.
class CConverterApp {
public:
    CConverterApp() = default;
    virtual ~CConverterApp() = default;

    // Runs the main dialog modally to its end; returns false, so the program ends after it.
    virtual bool InitInstance();
};

// The one application object, there from static initialisation on.
extern CConverterApp theApp;
