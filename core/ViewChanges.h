#pragma once
// The list of changes ("View Changes"): the comparison report of the open data (A) against the
// data as last uploaded, opened or saved (B), with the report's walk, names and display texts, so
// that the window, the printed comparison and `compare` never disagree. Headless: the window
// shows these lines.

#include "core/ReportWalk.h"

#include <QList>
#include <optional>

class TChangeTracker;

// Collects the changes outside the version's view holes (HoleList := purpose-4 ranges of the
// panel version, CollectChanges(2)). Without changes: nullopt (nothing to print). Otherwise the
// comparison lines ("Only Differences") of `form` with ParData as (A) and the reference image as
// (B); empty when the images differ only in bytes no shown field holds. The images are left as
// they were.
std::optional<QList<ReportLine>> ViewChangesLines(TChangeTracker& tracker, const ReportForm& form);
