#pragma once

#include <string>

class ConvertHost;

// What a front end may set for a Convert run beyond what the host offers.
struct ConvertOptions {
    // Where automatically named CSV files go. Empty: beside their traces. Otherwise the folder
    // that receives every automatically named CSV, which the log then shows as folder/NAME.
    std::string outputFolder;
    // Threads that load traces and make their CSV text ahead while the run saves, when naming is
    // automatic; 1: the run does every step itself. The log, the reader's messages, the reports
    // and the files written are the same for any count.
    unsigned jobs = 1;
};

// The counts that a Convert run ends with, as its summary line gives them.
struct ConvertSummary {
    int filesProcessed = 0;
    int errorCount = 0;
    bool aborted = false;  // Yes at the abort question, or the selection was cancelled
    // The run could not start for want of memory (nothing was logged); `aborted` is set too.
    bool outOfMemory = false;
};

// One Convert run: asks the host for trace files, loads each, names its output automatically or
// by asking, writes it as CSV, and keeps the host's log up to date, ending with a summary.
void ConvertSelectedFiles(ConvertHost& host);
ConvertSummary ConvertSelectedFiles(ConvertHost& host, const ConvertOptions& options);
