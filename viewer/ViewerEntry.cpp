#include "ViewerEntry.h"

#include <QPointer>

#include "ViewerWindow.h"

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
    // A trace the window shows already is not drawn a second time.
    QStringList toOpen;
    for (const QString& trace : traces) {
        bool shown = toOpen.contains(trace);
        for (int i = 0; i < viewer->TraceCount() && !shown; ++i)
            shown = viewer->TracePath(i) == trace;
        if (!shown) toOpen.push_back(trace);
    }
    if (!toOpen.isEmpty()) viewer->OpenFiles(toOpen);
    return viewer;
}
