#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "viewer/PlotExport.h"

namespace quorrel {

// The arguments of quorrel-view, read before Qt starts; Qt's own options (-platform, -style and
// the like) are passed over and left to Qt:
// [--export OUT.png|OUT.svg|OUT.pdf [--size WxH] [--page A4|Letter] [--title TEXT]]
// [--band F1:F2] [--carrier HZ] [--normalize-to HZ] [--mask FILE] [--marker HZ]...
// [--reference TRACE [--difference]] [--smoothing 1|2|5] [TRACE...]
class ViewerCommandLine {
public:
    enum class Action { Run, Help, UsageError };

    // `arguments` begins with the program's name; paths in it are PathBytes.
    static ViewerCommandLine Parse(const QStringList& arguments);
    // The usage text, ending in a line feed.
    static const char* Usage();

    Action action = Action::Run;
    QString error;                      // for UsageError: one line
    QString exportPath;                 // empty: the window
    PlotExport::Options plot;           // size, page and title of the export
    QString bandFrom, bandTo, carrier;  // as typed, for the side panel's fields
    QString normaliseTo;                // as typed; needs the carrier
    QString maskPath;
    std::vector<double> markersHz;
    QString reference;  // a TRACE as given, or its file's name
    bool difference = false;
    double smoothing = 0;  // a share of a decade
    QStringList traces;
    QString workspace;  // a TRACE argument ending in .json: a workspace to open first
};

}  // namespace quorrel
