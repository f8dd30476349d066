#pragma once

#include <QString>
#include <QStringList>

// The traces and workspaces opened last, newest first, kept in the viewer's settings as their
// paths' bytes (PathBytes) so that any name comes back as it was.
class RecentFiles {
public:
    static constexpr int kLimit = 8;

    // Puts `path` (made absolute) at the front; an earlier entry of the same path goes, and the
    // oldest beyond kLimit.
    static void Add(const QString& path);
    static QStringList List();
    static void Clear();
};
