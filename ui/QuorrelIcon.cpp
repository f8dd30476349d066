#include "QuorrelIcon.h"

#include <QString>

// The resources live in a static library; naming their initialiser keeps the linker from
// dropping them.
static void InitQuorrelResources() {
    Q_INIT_RESOURCE(quorrel);
}

QIcon QuorrelIcon() {
    static const bool loaded = (InitQuorrelResources(), true);
    (void)loaded;
    QIcon icon;
    icon.addFile(QStringLiteral(":/quorrel/quorrel-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/quorrel/quorrel-32.png"), QSize(32, 32));
    return icon;
}
