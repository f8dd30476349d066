#pragma once

#include <QSize>
#include <QString>

class QChart;

// Writes what a chart shows to a file, laid out at `size` (pixels; points for PDF at 96 per
// inch): PNG, SVG or PDF by the name's extension, in any case. The file is replaced only once
// it is whole. False with a reason in `error` when it cannot be written.
namespace PlotExport {

bool Write(QChart& chart, const QString& path, QSize size, QString* error);

// Why `path` names no format the plot is written in, or empty when its extension names one.
QString NameProblem(const QString& path);

// The formats by extension, for a file dialog.
QString Filters();

}  // namespace PlotExport
