#pragma once

#include <string>

#include "ConvertHost.h"

class Win32RunHost;

// Gives a Win32RunHost the run's host interface: the whole log that the run shows becomes the
// text appended since it was last shown.
class ConvertHostAdapter : public ConvertHost {
public:
    explicit ConvertHostAdapter(Win32RunHost& host) : host_(host) {}

    CTraceData& Trace() override;
    bool NoPrompt() override;
    void ShowLog(const std::string& runLog) override;
    std::optional<std::vector<std::string>> AskOpenFiles() override;
    std::optional<std::string> AskSaveFile(const std::string& title) override;
    bool AskAbort() override;

private:
    Win32RunHost& host_;
    std::string shown_;
    bool started_ = false;
};
