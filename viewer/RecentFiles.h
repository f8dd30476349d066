#pragma once

#include <QString>
#include <QStringList>

namespace quorrel {

// The traces and workspaces opened last, newest first, kept in the viewer's settings as their
// paths' bytes (PathBytes) so that any name comes back as it was.
namespace RecentFiles {
inline constexpr int kLimit = 8;

// Puts `path` (made absolute) at the front; an earlier entry of the same path goes, and the
// oldest beyond kLimit.
void Add(const QString& path);
QStringList List();
void Clear();
}  // namespace RecentFiles

}  // namespace quorrel
