#include "CTraceData.h"

bool CTraceData::LoadTrace(char*) { return false; }
bool CTraceData::SaveCsv(const char*) const { return false; }
