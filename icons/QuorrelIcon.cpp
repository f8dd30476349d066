#include "icons/QuorrelIcon.h"

#include <QString>

// The resources live in a static library; naming their initialiser keeps the linker from
// dropping them.
static void InitQuorrelResources() {
    Q_INIT_RESOURCE(quorrel);
}

namespace quorrel {

QIcon QuorrelIcon() {
    static const bool loaded = (InitQuorrelResources(), true);
    (void)loaded;
    // Every size it is drawn at, so a scaled screen gets a drawn image rather than an enlarged
    // one.
    QIcon icon;
    for (int size : kQuorrelIconSizes) {
        icon.addFile(QStringLiteral(":/quorrel/quorrel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace quorrel
