#pragma once
// The list of changes ("View Changes"): every shown field whose value differs from the value it
// had in the reference image, with both values as the form shows them. Headless: the window shows
// these lines.

#include <QList>
#include <QString>
#include <optional>

class TChangeTracker;
struct FormField;

struct ChangeLine {
    QString group;   // caption of the field's group; empty: none
    QString item;    // the field (a grid's cell: "<column> <row>")
    QString now;     // (A): the value in the edited image
    QString before;  // (B): the value in the reference image
    bool operator==(const ChangeLine&) const = default;
};

// Collects the changes outside the version's view holes (HoleList := purpose-4 ranges of the
// panel version, CollectChanges(2)). Without changes: nullopt (nothing to print). Otherwise the
// lines of the fields of `walk` whose display texts differ after trimming blanks; empty when the
// images differ only in bytes no shown field holds. The images and the tracker's TempRef are left
// as they were; Temp's scratch values of the reference come from the tracker's DeriveTemp.
std::optional<QList<ChangeLine>> ViewChangesLines(TChangeTracker& tracker, const QList<FormField>& walk);

// A row of the list as shown: group headings come before the first line of each group, whose
// items are indented by four blanks; lines without a group stand as they are.
struct ChangeRow {
    QString item, now, before;
    bool heading = false;
    bool operator==(const ChangeRow&) const = default;
};
QList<ChangeRow> ChangeRows(const QList<ChangeLine>& lines);
