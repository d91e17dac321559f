#include "panelforms/ParamListForm.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/DynForms.h"
#include "core/ProgramMaps.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString caption(const TParameter& row)
{
    return row.ParamName.trimmed().isEmpty() ? row.objectName() : row.ParamName.trimmed();
}

// Room for ten rows: a table with fewer shrinks to them, a longer one scrolls.
int tenRows(const TParamGrid* grid)
{
    return grid->horizontalHeader()->sizeHint().height() + 10 * grid->verticalHeader()->defaultSectionSize() +
           2 * grid->frameWidth();
}

} // namespace

TParamListForm::TParamListForm(TParamMap& map, TDataInfo& image, const QString& name, QWidget* parent)
    : TPanelForm(parent), m_map(map), m_image(image)
{
    setObjectName(name);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ParamsBox"));
    scroll->setWidgetResizable(true);
    Panes->addTab(scroll, QStringLiteral("Parameters"));
}

void TParamListForm::SetPanelVersion(const QString& version)
{
    if (m_built && version == m_version) return;
    TPanelForm::SetPanelVersion(version);
    if (LayOutMap) LayOutMap(version);
    buildPage();
}

void TParamListForm::buildPage()
{
    m_built = true;
    // Rows shown as a further column of another row's table are not shown on their own.
    QSet<const TParameter*> followers;
    for (const TParameter* row : m_map.Rows())
        if (row->DataInfo == &m_image && row->NextColParam) followers.insert(row->NextColParam);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* singles = new QGroupBox(QStringLiteral("Settings"), page);
    auto* form = new QFormLayout(singles);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    pageLayout->addWidget(singles);

    for (TParameter* row : m_map.Rows()) {
        if (row->DataInfo != &m_image || followers.contains(row)) continue;
        if (row->ItemCount == 1 && !row->NextColParam) {
            auto* box = new TParEdit(singles);
            box->setObjectName(row->objectName());
            box->LabelPosition = 0;
            box->Parameter = row;
            box->Loaded();
            box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 16);
            form->addRow(caption(*row), box);
            continue;
        }
        auto* group = new QGroupBox(caption(*row), page);
        auto* groupLayout = new QVBoxLayout(group);
        auto* grid = new TParamGrid(group);
        grid->setObjectName(row->objectName() + QStringLiteral("Grd"));
        grid->Parameter = row;
        grid->DesignHeight = tenRows(grid);
        grid->Loaded();
        // Every column at its fitted width: the page scrolls sideways when the window is narrower.
        // The grid fills its width by scaling the columns in proportion, so it is fitted while wide
        // enough for no column to reach its minimum, and keeps the proportions when laid out.
        grid->resize(4000, grid->height());
        grid->SetText();  // the cells hold their texts when they are measured
        grid->setMinimumWidth(grid->FitColumnWidths());
        groupLayout->addWidget(grid);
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
    forms.registerForm(QStringLiteral("panWLess_10"), [maps, &data] {
        auto* form = new TParamListForm(*maps.wle10, *data.ParData, QStringLiteral("panWLess_10"));
        form->LayOutMap = [maps, &data](const QString& version) { LayOutParamWLe10(maps, data.PanelType, version); };
        return form;
    });
    forms.registerForm(QStringLiteral("panWLess_6"), [maps, &data] {
        return new TParamListForm(*maps.wless, *data.ParData, QStringLiteral("panWLess_6"));
    });
}
