/*
 * A read-only window that lists report lines of parameter, value (A) and value (B) in a
 * three-column tree, with heading lines in bold. It also builds the matching comparison report,
 * which the Preview and Print buttons use. CreateViewChanges computes the lines with a change
 * tracker and returns null, after a message, when there is nothing to list. ShowViewChanges runs
 * the window modally and deletes it afterwards.
 */
#include "tools/ViewChanges.h"

#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/MessageTexts.h"
#include "reports/PreviewWindow.h"
#include "ui/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

TfrmViewChanges::TfrmViewChanges(const QList<ReportLine>& lines, const QString& panelId, const QString& model,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmViewChanges"));
    setWindowTitle(QStringLiteral("Compare List"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QFormLayout;
    // Builds one selectable caption and value row of the title block; the label gets its parent
    // once the layout is set on the dialog.
    auto label = [&](const char* name, const QString& caption, const QString& text) {
        auto* value = new QLabel(text);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        title->addRow(caption, value);
        return value;
    };
    // Both (A) and (B) show the same panel ID, with "Untitled" standing in for an empty one.
    const QString current = panelId.isEmpty() ? QStringLiteral("Untitled") : panelId;
    CurMemFile = label("CurMemFile", QStringLiteral("Current File (A):"), current);
    FileName = label("FileName", QStringLiteral("Compare To (B):"), current);
    CPType = label("CPType", QStringLiteral("Control Panel Type:"), model);
    CurContain = label("CurContain", QStringLiteral("List Contains:"), QStringLiteral("Only Differences"));
    layout->addLayout(title);

    Lines = new QTreeWidget;
    Lines->setObjectName(QStringLiteral("Lines"));
    Lines->setAccessibleName(QStringLiteral("Changes"));
    Lines->setRootIsDecorated(false);
    Lines->setHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("(A)"), QStringLiteral("(B)")});
    for (const ReportLine& line : lines) {
        auto* item = new QTreeWidgetItem(Lines, {line.item, line.a, line.b});
        // Only the first column of a heading line is made bold.
        if (line.heading) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
    }
    // Columns fit their texts, with room between values that begin or end in blanks.
    Lines->header()->setMinimumSectionSize(Lines->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    Lines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(Lines, 1);

    // Built from the same lines and captions as the window, with the scope "only differences" that
    // the title block states, so preview and print match what is shown.
    m_report = ComparisonReport(lines, model, current, current, CompareScopeText(CompareScope::OnlyDifferences));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    PreviewBtn = buttons->addButton(QStringLiteral("Pre&view..."), QDialogButtonBox::ActionRole);
    PreviewBtn->setObjectName(QStringLiteral("PreviewBtn"));
    PrintBtn = buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { ShowReportPreview(m_report, this); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintReport(m_report, this); });
    // The Close button has the reject role, so it closes the dialog the same way Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Tab enters the button row at its first button as shown and goes on from there; Close, made
    // first but shown last, goes last in the chain too, or forward Tab would never reach it.
    QWidget::setTabOrder(PreviewBtn, PrintBtn);
    QWidget::setTabOrder(PrintBtn, buttons->button(QDialogButtonBox::Close));
    // Sets only the starting size; the tree takes any extra room because of its stretch of 1.
    resize(640, 480);
}

TfrmViewChanges* CreateViewChanges(const ViewChangesSource& source, QWidget* parent)
{
    // The tracker compares the data against its map over the parameters the form walks, and
    // DeriveTemp lets it compute the form's scratch values.
    TChangeTracker tracker(source.data, source.map, WalkParameters(source.form.walk));
    tracker.DeriveTemp = source.form.deriveTemp;
    const std::optional<QList<ReportLine>> lines = ViewChangesLines(tracker, source.form);
    // No result at all shows message 37, while a result with no lines shows message 99; in either
    // case no window is made.
    if (!lines) {
        ShowMsg(MessageText(37), MsgKind::Information);
        return nullptr;
    }
    if (lines->isEmpty()) {
        ShowMsg(MessageText(99), MsgKind::Information);
        return nullptr;
    }
    return new TfrmViewChanges(*lines, source.panelId, source.data.PanelModelName, parent);
}

void ShowViewChanges(const ViewChangesSource& source, QWidget* parent)
{
    // Modal: the command cannot run again while its window is open.
    std::unique_ptr<TfrmViewChanges> window(CreateViewChanges(source, parent));
    // A null window is skipped; unique_ptr deletes the window once exec returns.
    if (window) window->exec();
}
