/*
 * Forwards the run's host calls to a Win32RunHost, and turns each whole run log given to ShowLog
 * into just the text not shown before.
 */
#include "ConvertHostAdapter.h"

#include "Win32RunHost.h"

CTraceData& ConvertHostAdapter::Trace() {
    return host_.Trace();
}

bool ConvertHostAdapter::NoPrompt() {
    return host_.NoPrompt();
}

void ConvertHostAdapter::ShowLog(const std::string& runLog) {
    // When the new log extends the one last shown, only its tail is appended, so "ab" then "abcd"
    // appends "cd"; any other log restarts the display with the whole text.
    if (started_ && runLog.size() >= shown_.size() &&
        runLog.compare(0, shown_.size(), shown_) == 0) {
        host_.Appended(std::string_view(runLog).substr(shown_.size()));
    } else {
        started_ = true;
        host_.RunStarted();
        host_.Appended(runLog);
    }
    shown_ = runLog;
}

std::optional<std::vector<std::string>> ConvertHostAdapter::AskOpenFiles() {
    return host_.AskOpenFiles();
}

std::optional<std::string> ConvertHostAdapter::AskSaveFile(const std::string& title) {
    return host_.AskSaveFile(title);
}

bool ConvertHostAdapter::AskAbort() {
    return host_.AskAbort();
}
