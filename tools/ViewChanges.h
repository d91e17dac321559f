#pragma once
// "View Changes": the fields of the open data that differ from the data as last uploaded, opened
// or saved, each with its current value (A) and its earlier value (B), as the comparison report
// lists them. The lines come from the headless ViewChangesLines; this window only shows them.

#include "core/ReportDocument.h"
#include "core/ViewChanges.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TData1;
class TParamMap;
struct FormField;

class TfrmViewChanges : public QDialog {
    Q_OBJECT
public:
    // `panelId`: the open data's panel ID label, shown as (A) and (B); `model`: the panel model.
    TfrmViewChanges(const QList<ReportLine>& lines, const QString& panelId, const QString& model,
                    QWidget* parent = nullptr);

    QLabel* CurMemFile;
    QLabel* FileName;
    QLabel* CPType;
    QLabel* CurContain;
    QTreeWidget* Lines;  // columns "Parameter", "(A)", "(B)"
    QPushButton* PreviewBtn;
    QPushButton* PrintBtn;

    // The comparison report of these lines: (A) the data now, (B) as last uploaded, opened or saved.
    const ReportDocument& Report() const { return m_report; }

private:
    ReportDocument m_report;
};

// What the list needs of the open data: the data, the hosted form's map (null: no form is hosted)
// and its report view (the shown fields, their display texts and the step that derives its
// scratch values in Temp).
struct ViewChangesSource {
    TData1& data;
    TParamMap* map;
    ReportForm form;
    QString panelId;
};

// The window for the open data, or null after telling the user there is nothing to show: text 37
// when nothing changed, text 99 when the changes lie only in bytes no shown field holds.
TfrmViewChanges* CreateViewChanges(const ViewChangesSource& source, QWidget* parent = nullptr);

// The command "&View Changes...": creates the window and shows it modally.
void ShowViewChanges(const ViewChangesSource& source, QWidget* parent = nullptr);
