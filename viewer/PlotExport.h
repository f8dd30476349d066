#pragma once

#include <QPageSize>
#include <QSize>
#include <QString>
#include <optional>

class QChart;

namespace quorrel {

// Writes what a chart shows to a file: PNG, SVG or PDF by the name's extension, in any case. The
// file is replaced only once it is whole. False with a reason in `error` when it cannot be
// written.
namespace PlotExport {

// The size the plot's text and lines are made for; a larger export enlarges them in proportion
// (by the smaller of its two ratios to this), so that a large PNG reads as the plot does.
inline constexpr QSize kBaseSize{1200, 750};

// The sides a PNG or SVG may have, pixels.
inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 20000;
bool SizeAllowed(QSize size);

struct Options {
    QSize size = kBaseSize;                      // PNG and SVG, pixels
    QPageSize::PageSizeId page = QPageSize::A4;  // PDF: a page of paper, landscape
    QString title{};                             // over the plot, none when empty
};

bool Write(QChart& chart, const QString& path, const Options& options, QString* error);

// How much a plot written at `size` enlarges its text and lines: 1 up to the base size.
double ScaleFor(QSize size);

// Why `path` names no format the plot is written in, or empty when its extension names one.
QString NameProblem(const QString& path);
bool IsPdf(const QString& path);

// The paper sizes a PDF is written on, by the name --page takes ("A4", "Letter"), in any case.
std::optional<QPageSize::PageSizeId> PageNamed(const QString& name);

// The formats by extension, for a file dialog.
QString Filters();

}  // namespace PlotExport

}  // namespace quorrel
