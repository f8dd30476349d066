#include "FailureList.h"

#include "LocalText.h"
#include "ShownText.h"

void FailureList::Add(int line, const std::string& path, const std::string& reason) {
    const std::string shown =
        ShownText::Of(path) + ": " + (reason.empty() ? "failed" : ShownText::Of(reason)) + "\n";
    failures_[line] = {LocalText::ToQt(reason), LocalText::ToQt(shown)};
}

QString FailureList::Reason(int line) const {
    const auto found = failures_.find(line);
    return found == failures_.end() ? QString() : found->second.reason;
}

QString FailureList::Text() const {
    QString text;
    for (const auto& [line, failure] : failures_) text += failure.line;
    return text;
}
