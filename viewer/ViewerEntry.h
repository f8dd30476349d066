#pragma once

#include <QStringList>

class QWidget;

namespace quorrel {

class ViewerWindow;

// The way into the viewer from another window: shows the one viewer window, made on first use
// and reused after, brought to the front with `traces` opened in it (those it shows already
// stay as they are, not drawn twice). The window belongs to
// `parent` (it goes when the parent goes) but stands on its own on the desktop.
ViewerWindow* ShowViewer(QWidget* parent, const QStringList& traces = {});

}  // namespace quorrel
