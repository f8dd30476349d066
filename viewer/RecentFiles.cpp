/*
 * Keeps the recently opened paths in QSettings under one key, as a list of byte arrays made by
 * PathBytes::Bytes, so that a name that is not valid UTF-8 still comes back unchanged. Add reads
 * the list, moves the resolved path to the front, trims it to kLimit and writes all of it back.
 * List decodes each entry and skips empty ones.
 */
#include "viewer/RecentFiles.h"

#include <QSettings>
#include <QVariant>
#include <string>

#include "viewer/PathBytes.h"
#include "viewer/Workspace.h"

namespace quorrel {

namespace {

const char kRecentKey[] = "viewer/recent";

void Store(const QStringList& paths) {
    QVariantList bytes;
    for (const QString& path : paths) {
        const std::string raw = PathBytes::Bytes(path);
        // Stored as a QByteArray rather than a QString, so the bytes are never re-encoded.
        bytes.push_back(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    QSettings settings(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
    settings.setValue(kRecentKey, bytes);
}

}  // namespace

void RecentFiles::Add(const QString& path) {
    const std::string bytes = PathBytes::Bytes(path);
    // A bare name is taken from the working folder, as it was opened.
    const std::string absolute = Workspace::Resolved(bytes, Workspace::FolderOf("x"));
    QStringList paths = List();
    const QString entry = PathBytes::FromBytes(absolute);
    // Entries are compared after resolving, so a relative and an absolute spelling of one file
    // become one entry.
    paths.removeAll(entry);
    paths.prepend(entry);
    while (paths.size() > kLimit) paths.removeLast();
    Store(paths);
}

QStringList RecentFiles::List() {
    QStringList paths;
    const QSettings settings(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
    for (const QVariant& value : settings.value(kRecentKey).toList()) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty()) continue;
        paths.push_back(PathBytes::FromBytes(std::string_view(bytes.constData(), bytes.size())));
    }
    return paths;
}

void RecentFiles::Clear() {
    QSettings settings(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
    settings.remove(kRecentKey);
}

}  // namespace quorrel
