#include "FailureLine.h"

#include "ShownText.h"

std::string FailureLine::Of(std::string_view path, std::string_view reason) {
    return ShownText::Of(path) + ": " + (reason.empty() ? "failed" : ShownText::Of(reason)) + "\n";
}
