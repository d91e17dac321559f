#include "panelforms/ParamListForm.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/DynForms.h"
#include "core/FormFieldWalk.h"
#include "params/ParamMaps.h"

#include <QFormLayout>
#include <QHash>
#include <QRegularExpression>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The caption of a row. Rows without a name of their own are the second halves of times and the
// tone settings beside an on/off setting; they are named after their partner as the panel form
// names them.
QString caption(const TParamMap& map, const TParameter& row)
{
    const QString own = row.ParamName.trimmed();
    if (!own.isEmpty()) return own;
    const QString name = row.objectName();
    auto partner = [&](const QString& other) {
        const TParameter* p = map.Param(other);
        return p && p != &row ? p->ParamName.trimmed() : QString();
    };
    const QString stem = name.left(name.size() - 1);
    if (name.endsWith(u'S') && !partner(stem + u'M').isEmpty()) return partner(stem + u'M') + QStringLiteral(" (SS)");
    if (name.endsWith(u'M') && !partner(stem + u'H').isEmpty()) return partner(stem + u'H') + QStringLiteral(" (MM)");
    if (name.endsWith(QLatin1String("ID")) && !partner(name.left(name.size() - 2) + QStringLiteral("OD")).isEmpty())
        return partner(name.left(name.size() - 2) + QStringLiteral("OD")) + QStringLiteral(" Tones");
    if (name == QLatin1String("InPrIPAddr")) return QStringLiteral("Proxy IP Address");
    // A value kept whole whose parts are edited elsewhere (minutes and seconds of a time-out).
    for (const TParameter* other : map.Rows())
        if (other != &row && other->objectName().startsWith(name) && !other->ParamName.trimmed().isEmpty())
            return other->ParamName.trimmed();
    return name;
}

// The title of a table: its first columns' captions and the number of rows.
QString tableTitle(const TParamMap& map, const TParameter& first)
{
    QStringList columns;
    for (const TParameter* p = &first; p && columns.size() < 4; p = p->NextColParam) columns << caption(map, *p);
    QString title = columns.mid(0, 3).join(QStringLiteral(", "));
    if (columns.size() > 3) title += QStringLiteral(", \u2026");
    return title + QStringLiteral(" (%1)").arg(first.ItemCount);
}

// Room for ten rows: a table with fewer shrinks to them, a longer one scrolls.
int tenRows(const TParamGrid* grid)
{
    return grid->horizontalHeader()->sizeHint().height() + 10 * grid->verticalHeader()->defaultSectionSize() +
           2 * grid->frameWidth();
}

// Captions that appear more than once on the page are told apart by the number that ends the
// component name ("Restore 8"), or else by their place among the equal ones.
void distinguishRepeats(QList<std::pair<QString, const TParameter*>>& captions)
{
    QHash<QString, int> count, seen;
    for (const auto& [text, row] : captions) ++count[text];
    static const QRegularExpression trailingNumber(QStringLiteral("(\\d+)$"));
    for (auto& [text, row] : captions) {
        if (count.value(text) < 2) continue;
        const QRegularExpressionMatch number = trailingNumber.match(row->objectName());
        const QString original = text;
        text += u' ' + (number.hasMatch() ? number.captured(1) : QString::number(++seen[original]));
    }
}

} // namespace

TParamListForm::TParamListForm(TParamMap& map, TDataInfo& image, const QString& name, QWidget* parent)
    : TPanelForm(parent), m_map(map), m_image(image)
{
    setObjectName(name);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ParamsBox"));
    scroll->setWidgetResizable(true);
    Panes->addTab(scroll, QStringLiteral("Tables"));
}

void TParamListForm::SetPanelVersion(const QString& version)
{
    if (m_built && version == m_version) return;
    TPanelForm::SetPanelVersion(version);
    buildPage();
}

void TParamListForm::buildPage()
{
    m_built = true;
    const ParamListRows shown = ShownParamListRows(m_map, m_image);

    // The single settings go on the general page below the identity, the tables on their own page.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    delete m_singles;
    auto* singles = new QGroupBox(QStringLiteral("Settings"));
    m_singles = singles;
    auto* form = new QFormLayout(singles);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    GeneralLayout->addWidget(singles);

    QList<std::pair<QString, const TParameter*>> singleCaptions;
    for (TParameter* row : shown.singles) singleCaptions.append({caption(m_map, *row), row});
    distinguishRepeats(singleCaptions);
    QHash<const TParameter*, QString> captionOf;
    for (const auto& [text, row] : singleCaptions) captionOf.insert(row, text);

    for (TParameter* row : shown.singles) {
        auto* box = new TParEdit(singles);
        box->setObjectName(row->objectName());
        box->LabelPosition = 0;
        box->Parameter = row;
        box->Loaded();
        const int line = box->sizeHint().height();
        if (box->IsCheckBox())
            box->setFixedSize(line, line);  // a check box is a square, not a text field
        else
            box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 16);
        const QString text = captionOf.value(row);
        box->setAccessibleName(text);
        form->addRow(text, box);
    }
    for (TParameter* row : shown.tables) {
        const QString title = tableTitle(m_map, *row);
        auto* group = new QGroupBox(title, page);
        auto* groupLayout = new QVBoxLayout(group);
        auto* grid = new TParamGrid(group);
        grid->setObjectName(row->objectName() + QStringLiteral("Grd"));
        grid->setAccessibleName(title);
        grid->Parameter = row;
        grid->DesignHeight = tenRows(grid);
        grid->Loaded();
        // Every column at its fitted width: the page scrolls sideways when the window is narrower.
        // The grid fills its width by scaling the columns in proportion, so it is fitted while wide
        // enough for no column to reach its minimum, and is never made wider than that.
        grid->resize(4000, grid->height());
        grid->SetText();  // the cells hold their texts when they are measured
        const int fitted = grid->FitColumnWidths();
        grid->setMinimumWidth(fitted);
        grid->setMaximumWidth(fitted);
        grid->resize(fitted, grid->height());
        grid->AdjCellArea(false);  // a hidden grid hears of no resize: its columns follow now
        groupLayout->addWidget(grid, 0, Qt::AlignLeft);
        pageLayout->addWidget(group);
    }
    pageLayout->addStretch();
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("ParamsBox"));
    delete scroll->takeWidget();
    scroll->setWidget(page);
}

QString TParamListForm::RPAccessCodeText() const
{
    const TParameter* code = m_map.Param(QStringLiteral("AccCodeRP"));
    if (!code) return {};
    auto* box = findChild<TParEdit*>(QStringLiteral("AccCodeRP"));
    return box ? box->text() : QString();
}

void RegisterParamListForms(DynFormService& forms, const ParamMapSet& maps, TData1& data)
{
    forms.registerForm(QStringLiteral("panWLess_6"), [maps, &data] {
        return new TParamListForm(*maps.wless, *data.ParData, QStringLiteral("panWLess_6"));
    });
}
