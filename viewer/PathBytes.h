#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quorrel {

// A file's path exactly as the system names it, carried in a QString. The bytes of valid UTF-8
// become their characters; every other byte B becomes the lone surrogate U+DC00 + B, which no
// name decoded from UTF-8 can hold, so that the way back gives the very same bytes. Such a
// QString opens nothing through Qt's own file classes: files are opened and written through
// Bytes(). What a user sees of a path is Shown().
namespace PathBytes {
QString FromBytes(std::string_view bytes);
std::string Bytes(const QString& path);

// The path as the programs show names: valid UTF-8 as it is, every control character and
// every byte that is not UTF-8 as "\xNN".
QString Shown(const QString& path);
}  // namespace PathBytes

}  // namespace quorrel
