#pragma once

#include <QString>
#include <QStringList>

#include "PlotExport.h"

// What the report actions ask of the window they serve, beyond its traces, chart and panel:
// opening traces, the exports and the mask as the window does them, and whether failures are
// shown in message boxes.
class ReportHost {
public:
    virtual bool OpenFiles(const QStringList& paths) = 0;
    virtual const QStringList& LastFailures() const = 0;
    virtual void SetMessagesShown(bool shown) = 0;
    virtual bool MessagesShown() const = 0;
    virtual bool ExportPlot(const QString& path, const PlotExport::Options& options,
                            QString* error) = 0;
    virtual bool ExportFigures(const QString& path, QString* error) = 0;
    virtual QString SuggestedName(const QString& suffix) const = 0;
    virtual bool LoadMask(const QString& path, QString* error) = 0;

protected:
    ~ReportHost() = default;
};
