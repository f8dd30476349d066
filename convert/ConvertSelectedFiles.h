#pragma once

#include <string>

#include "convert/ConvertSummary.h"

namespace quorrel {

class RunObserver;
class RunQuestions;

// What a front end may set for a Convert run beyond what it answers.
struct ConvertOptions {
    // Where automatically named CSV files go. Empty: beside their traces. Otherwise the folder
    // that receives every automatically named CSV, which the log then shows as folder/NAME.
    std::string outputFolder;
    // Threads that load traces and make their CSV text ahead while the run saves, when naming is
    // automatic; 1: the run does every step itself. The log, the reader's messages, the reports
    // and the files written are the same for any count.
    unsigned jobs = 1;
};

// One Convert run: asks for trace files, loads each, names its output automatically or by
// asking, writes it as CSV, and tells `observer` what it appends to its log and how each step
// ended, closing with a summary. The reader's messages go to `observer` while the run goes on.
ConvertSummary ConvertSelectedFiles(RunQuestions& questions, RunObserver& observer,
                                    const ConvertOptions& options = {});

}  // namespace quorrel
