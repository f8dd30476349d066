#pragma once

class ConvertHost;

// One Convert run: asks the host for trace files, loads each, names its output automatically or
// by asking, writes it as CSV, and keeps the host's log up to date, ending with a summary.
void ConvertSelectedFiles(ConvertHost& host);
