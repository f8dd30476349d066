#pragma once

#include <QString>
#include <map>
#include <string>

namespace quorrel {

// The failed steps of the run shown in the log, by the log line that holds their text: the path
// that failed (the trace, or the output) and why.
class FailureList {
public:
    // `path` and `reason` as the run gave them, in the run's bytes.
    void Add(int line, const std::string& path, const std::string& reason);
    void Clear() { failures_.clear(); }
    bool Empty() const { return failures_.empty(); }
    bool Has(int line) const { return failures_.count(line) != 0; }

    // Why the step of `line` failed; empty for a line without a failure.
    QString Reason(int line) const;

    // Every failure in log order, one a line: "PATH: reason", each line ending in a line feed.
    // Path and reason read as the log shows names, their control characters escaped, so that
    // each failure keeps to its line; a failure with no reason known reads "failed".
    QString Text() const;

private:
    struct Failure {
        QString reason;
        QString line;  // as Text() gives it
    };
    std::map<int, Failure> failures_;
};

}  // namespace quorrel
