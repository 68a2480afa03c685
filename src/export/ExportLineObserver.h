#pragma once

#include "ExportLine.h"

// The six steps of an export run, in the order they run.
enum class TExportStep { Deliveries, DeliveryCorrections, Sales, WriteOffs, SalesReports, HealthFundInvoices };

// Watches the lines of an export run as they are written (without their CR LF), with the fields
// they were built from. The run calls
// StepStarted once for every step it begins, also for a step that writes no line.
class IExportLineObserver {
public:
    virtual ~IExportLineObserver() = default;
    virtual void StepStarted(TExportStep step) = 0;
    virtual void LineWritten(TExportStep step, const TExportLine& line) = 0;
};
