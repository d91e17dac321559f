/*
 * Builds the View Changes lines: view holes from the panel version's purpose-4 ranges, collected
 * changes, then comparison against the reference image.
 */
#include "core/ViewChanges.h"

#include "core/ChangeTracking.h"
#include "core/DataModule.h"

std::optional<QList<ReportLine>> ViewChangesLines(TChangeTracker& tracker, const ReportForm& form)
{
    TData1& data = tracker.Data();
    tracker.HoleList = data.RangesFor(data.PanelVersion, 4);
    if (!tracker.CollectChanges(2)) return std::nullopt;
    return ComparisonLines(form, data, data.ReferenceImage, CompareScope::OnlyDifferences);
}
