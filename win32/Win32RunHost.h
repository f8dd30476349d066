#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RunObserver.h"
#include "convert/RunQuestions.h"
#include "win32/RunDialogs.h"

namespace quorrel {

class CConverterDialog;

// The window's host of one Convert run. The run calls it on its own thread; the host carries
// every question, every text for the log and the reader's messages to the window's thread, where
// `dialogs` shows the dialog boxes modal to the window. Once the window is going away, nothing
// more is shown: the questions are answered as cancelled and the abort question with Yes, so the
// run ends after the step it is in.
class Win32RunHost : public RunQuestions, public RunObserver {
public:
    Win32RunHost(CConverterDialog& dialog, std::unique_ptr<RunDialogs> dialogs);
    virtual ~Win32RunHost();
    Win32RunHost(const Win32RunHost&) = delete;
    Win32RunHost& operator=(const Win32RunHost&) = delete;

    CTraceData& Trace() override;
    bool NoPrompt() override;
    std::optional<std::vector<std::string>> AskOpenFiles() override;
    std::optional<std::string> AskSaveFile(const std::string& title) override;
    bool AskAbort() override;

    void RunStarted() override;
    void Appended(std::string_view text) override;
    void StepEnded(const RunStep& step) override;
    void Warning(std::string_view text, std::string_view caption) override;
    void RunEnded(const ConvertSummary& summary) override;

protected:
    CConverterDialog& dialog_;

private:
    std::unique_ptr<RunDialogs> dialogs_;
};

}  // namespace quorrel
