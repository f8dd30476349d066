#pragma once

#include <QString>
#include <string>

namespace quorrel {

// Texts and paths between the run's byte strings and Qt, in the encoding of file names.
namespace LocalText {
QString ToQt(const std::string& bytes);
std::string ToBytes(const QString& text);
}  // namespace LocalText

}  // namespace quorrel
