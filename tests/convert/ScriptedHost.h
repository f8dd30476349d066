#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CTraceData.h"
#include "ConvertHost.h"

// A host for Convert runs in tests: answers every question from a script and records, in order,
// every log text shown and every question asked.
class ScriptedHost : public ConvertHost {
public:
    CTraceData trace;

    // The selection; nullopt answers the open dialog with a cancel.
    std::optional<std::vector<std::string>> selection;
    // Answers to NoPrompt(), one per call; once used up, `noPromptAfter`.
    std::deque<bool> noPrompt;
    bool noPromptAfter = true;
    // Answers to the save prompts in turn (nullopt: cancelled), and to the abort questions.
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<bool> abortAnswers;

    // Everything that happened, in order: "show:" + log, "open", "save:" + title, "abort",
    // "noPrompt", "fail:" + path.
    std::vector<std::string> events;
    // Every failure reported, in order: path + ": " + reason.
    std::vector<std::string> failures;
    // Every text shown, in order.
    std::vector<std::string> shown;
    // When set, whether this file existed at each ShowLog, in order.
    std::optional<std::filesystem::path> watch;
    std::vector<bool> watchedExists;

    CTraceData& Trace() override { return trace; }

    bool NoPrompt() override {
        events.push_back("noPrompt");
        if (noPrompt.empty()) return noPromptAfter;
        const bool answer = noPrompt.front();
        noPrompt.pop_front();
        return answer;
    }

    void ShowLog(const std::string& runLog) override {
        events.push_back("show:" + runLog);
        shown.push_back(runLog);
        if (watch) watchedExists.push_back(std::filesystem::exists(*watch));
    }

    std::optional<std::vector<std::string>> AskOpenFiles() override {
        events.push_back("open");
        return selection;
    }

    std::optional<std::string> AskSaveFile(const std::string& title) override {
        events.push_back("save:" + title);
        if (saveAnswers.empty()) return std::nullopt;
        std::optional<std::string> answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    bool AskAbort() override {
        events.push_back("abort");
        if (abortAnswers.empty()) return false;
        const bool answer = abortAnswers.front();
        abortAnswers.pop_front();
        return answer;
    }

    void ReportFailure(const std::string& path, const std::string& reason) override {
        events.push_back("fail:" + path);
        failures.push_back(path + ": " + reason);
    }

    const std::string& LastLog() const { return shown.back(); }
};
