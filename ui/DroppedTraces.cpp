/*
 * Turns a drop's URLs into trace paths in the run's byte encoding. Folders are expanded through
 * TraceFolder, and plain files are kept only when TraceName accepts their name.
 */
#include "ui/DroppedTraces.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "convert/TraceFolder.h"
#include "core/TraceName.h"
#include "ui/LocalText.h"

namespace quorrel {

std::vector<std::string> DroppedTraces::Of(const QMimeData* data) {
    std::vector<std::string> traces;
    if (data == nullptr || !data->hasUrls()) return traces;
    for (const QUrl& url : data->urls()) {
        // Remote URLs have no local path and are skipped.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir()) {
            std::vector<std::string> inside;
            std::string error;
            // The error text is discarded; a failing folder adds only what Add left in `inside`.
            TraceFolder::Add(LocalText::ToBytes(path), inside, error);
            for (const std::string& trace : inside) {
                // Each path goes back through Qt only to swap in native separators.
                traces.push_back(
                    LocalText::ToBytes(QDir::toNativeSeparators(LocalText::ToQt(trace))));
            }
        } else if (info.isFile() && TraceName::Is(LocalText::ToBytes(path))) {
            traces.push_back(LocalText::ToBytes(QDir::toNativeSeparators(path)));
        }
    }
    return traces;
}

}  // namespace quorrel
