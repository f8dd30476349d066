#include "ConvertSelectedFiles.h"

#include "ConvertHost.h"

void ConvertSelectedFiles(ConvertHost& host) { host.ShowLog(""); }
