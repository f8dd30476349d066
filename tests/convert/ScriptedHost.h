#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RunObserver.h"
#include "convert/RunQuestions.h"
#include "core/CTraceData.h"
#include "core/ShownText.h"

namespace quorrel {

// A host for Convert runs in tests: answers every question from a script and records, in order,
// every question asked and every event, with the whole log as it stood after each text appended.
class ScriptedHost : public RunQuestions, public RunObserver {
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
    // "noPrompt", "loaded:" + path, "fail:" + path, "saved:" + path, "warning:" + text.
    std::vector<std::string> events;
    // Every failure reported, in order: path + ": " + reason.
    std::vector<std::string> failures;
    // Every step that ended, in order.
    struct Step {
        RunStep::Kind kind;
        std::string path;
        bool succeeded;
        std::string reason;
        int line;
    };
    std::vector<Step> steps;
    // The log as it stood at the run's start and after each text appended, in order.
    std::vector<std::string> shown;
    std::optional<ConvertSummary> ended;
    // When set, whether this file existed at each of those, in order.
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

    void RunStarted() override {
        log.clear();
        Show();
    }

    void Appended(std::string_view text) override {
        log += text;
        Show();
    }

    void StepEnded(const RunStep& step) override {
        const std::string path(step.path);
        steps.push_back({step.kind, path, step.succeeded, std::string(step.reason), step.line});
        if (!step.succeeded) {
            events.push_back("fail:" + path);
            failures.push_back(path + ": " + std::string(step.reason));
        } else {
            events.push_back((step.kind == RunStep::Kind::Load ? "loaded:" : "saved:") + path);
        }
    }

    void Warning(std::string_view text, std::string_view) override {
        events.push_back("warning:" + std::string(text));
    }

    void RunEnded(const ConvertSummary& summary) override { ended = summary; }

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

    const std::string& LastLog() const { return shown.back(); }

    // The log's line `line` (counted from 0), without its line break.
    std::string Line(int line) const {
        std::size_t from = 0;
        for (int i = 0; i < line && from != std::string::npos; ++i) {
            from = log.find('\n', from);
            if (from != std::string::npos) ++from;
        }
        if (from == std::string::npos) return {};
        const std::size_t end = log.find("\r\n", from);
        return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

private:
    void Show() {
        events.push_back("show:" + log);
        shown.push_back(log);
        if (watch) watchedExists.push_back(std::filesystem::exists(*watch));
    }

    std::string log;
};

}  // namespace quorrel
