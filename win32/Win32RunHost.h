#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RunDialogs.h"

class CTraceData;

class CConverterDialog;

// The window's host of one Convert run. The run calls it on its own thread; the host carries
// every question, every text for the log and the reader's messages to the window's thread, where
// `dialogs` shows the dialog boxes modal to the window. Once the window is going away, nothing
// more is shown: the questions are answered as cancelled and the abort question with Yes, so the
// run ends after the step it is in.
class Win32RunHost {
public:
    Win32RunHost(CConverterDialog& dialog, std::unique_ptr<RunDialogs> dialogs);
    virtual ~Win32RunHost();
    Win32RunHost(const Win32RunHost&) = delete;
    Win32RunHost& operator=(const Win32RunHost&) = delete;

    virtual CTraceData& Trace();
    bool NoPrompt();
    std::optional<std::vector<std::string>> AskOpenFiles();
    std::optional<std::string> AskSaveFile(const std::string& title);
    bool AskAbort();

    void RunStarted();
    void Appended(std::string_view text);
    void Warning(std::string_view text, std::string_view caption);

protected:
    CConverterDialog& dialog_;

private:
    std::unique_ptr<RunDialogs> dialogs_;
};
