/*
 * Keeps failures in a map keyed by log line, so Text lists them in ascending line order and a
 * second Add for the same line replaces the first.
 */
#include "ui/FailureList.h"

#include "convert/FailureLine.h"
#include "ui/LocalText.h"

namespace quorrel {

void FailureList::Add(int line, const std::string& path, const std::string& reason) {
    failures_[line] = {LocalText::ToQt(reason), LocalText::ToQt(FailureLine::Of(path, reason))};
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

}  // namespace quorrel
