/*
 * Answers the Convert run's questions and passes its progress to the converter window. Each call
 * hands a lambda to CallOnWindowThread, and the lambda writes its answer back into a local taken
 * by reference. The dialog boxes come from dialogs_, with the window as their owner. Trace and
 * NoPrompt read the dialog directly, without going to the window's thread.
 */
#include "win32/Win32RunHost.h"

#include "convert/FailureLine.h"
#include "win32/CConverterDialog.h"
#include "win32/WideText.h"

namespace quorrel {

Win32RunHost::Win32RunHost(CConverterDialog& dialog, std::unique_ptr<RunDialogs> dialogs)
    : dialog_(dialog), dialogs_(std::move(dialogs)) {}

Win32RunHost::~Win32RunHost() = default;

CTraceData& Win32RunHost::Trace() {
    return dialog_.Trace();
}

bool Win32RunHost::NoPrompt() {
    return dialog_.NoPrompt();
}

std::optional<std::vector<std::string>> Win32RunHost::AskOpenFiles() {
    std::optional<std::vector<std::string>> paths;
    dialog_.CallOnWindowThread([&] { paths = dialogs_->AskOpenFiles(dialog_.Window()); });
    return paths;
}

std::optional<std::string> Win32RunHost::AskSaveFile(const std::string& title) {
    std::optional<std::string> path;
    dialog_.CallOnWindowThread([&] { path = dialogs_->AskSaveFile(dialog_.Window(), title); });
    return path;
}

bool Win32RunHost::AskAbort() {
    // Starts as true so that, if the lambda is never run, the run is told to abort.
    bool abort = true;
    dialog_.CallOnWindowThread([&] { abort = dialogs_->AskAbort(dialog_.Window()); });
    return abort;
}

void Win32RunHost::RunStarted() {
    dialog_.CallOnWindowThread([&] { dialog_.ClearLog(); });
}

void Win32RunHost::Appended(std::string_view text) {
    const std::wstring wide = WideText::FromUtf8(text);
    dialog_.CallOnWindowThread([&] { dialog_.AppendLog(wide); });
}

void Win32RunHost::StepEnded(const RunStep& step) {
    // Only failed steps reach the window's failure list; a successful step adds nothing.
    if (step.succeeded) return;
    std::string line = FailureLine::Of(step.path, step.reason);
    dialog_.CallOnWindowThread([&] { dialog_.AddFailure(std::move(line)); });
}

void Win32RunHost::Warning(std::string_view text, std::string_view caption) {
    dialog_.CallOnWindowThread([&] { dialogs_->ShowWarning(text, caption); });
}

void Win32RunHost::RunEnded(const ConvertSummary&) {}

}  // namespace quorrel
