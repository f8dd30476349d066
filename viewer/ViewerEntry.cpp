#include "viewer/ViewerEntry.h"

#include <QPointer>

#include "viewer/ViewerWindow.h"

namespace quorrel {

ViewerWindow* ShowViewer(QWidget* parent, const QStringList& traces) {
    static QPointer<ViewerWindow> viewer;
    if (viewer == nullptr || viewer->parentWidget() != parent) {
        delete viewer;
        viewer = new ViewerWindow(parent);
        viewer->setWindowFlag(Qt::Window);
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    // A trace the window shows already is not drawn a second time (OpenFiles sees to it).
    if (!traces.isEmpty()) viewer->OpenFiles(traces);
    return viewer;
}

}  // namespace quorrel
