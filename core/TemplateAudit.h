#pragma once
// A panel's data held against a template: which of the template's fields the panel has set
// otherwise, with both values as the panel's form shows them.

#include <QByteArray>
#include <QList>
#include <QString>

class TChangeTracker;
struct ReportForm;

struct TemplateAuditRow {
    QString group;     // caption of the field's group; empty: none
    QString field;     // the field (a grid's cell: "<column> <row>")
    QString standard;  // the value the template gives it
    QString panel;     // the value in the panel's data
    bool operator==(const TemplateAuditRow&) const = default;
};

// The fields of `form` whose shown value changes when the template lines `templateData` are
// written over the panel's image (ParData of the tracker's data module): exactly the template's
// fields that the panel holds differently. Areas outside the comparison (the version's view holes)
// are not looked at. ParData, Temp and the reference image are left as they were. `tracker` is
// set up for the panel's hosted form (its map, its shown fields and its DeriveTemp).
QList<TemplateAuditRow> TemplateDifferences(TChangeTracker& tracker, const ReportForm& form,
                                            const QByteArray& templateData);
