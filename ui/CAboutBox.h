#pragma once

#include <QDialog>

// The About box: the icon, the program's name and version, what it does, and a copyright line.
// OK and Escape close it.
class CAboutBox : public QDialog {
    Q_OBJECT

public:
    static const char* const kCaption;
    static const char* const kName;
    static const char* const kVersion;
    static const char* const kPurpose;
    static const char* const kCopyright;

    explicit CAboutBox(QWidget* parent = nullptr);
};
