#pragma once

#include <QDialog>

namespace quorrel {

// The About box: the icon, the program's name and version, what it does, and a copyright line.
// OK and Escape close it.
class CAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit CAboutBox(QWidget* parent = nullptr);
};

}  // namespace quorrel
