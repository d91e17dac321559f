#include "panelforms/FormEngine.h"

#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

const QString kRowMark = QStringLiteral(" *");

QString UnmarkedRowText(QString text)
{
    if (text.endsWith(kRowMark)) text.chop(kRowMark.size());
    return text;
}

namespace {

// The rows a grid shows before it scrolls.
constexpr int kVisibleGridRows = 12;

// A width for a single box that fits what it shows: the longest list line of a lookup, the
// length limit of a text (at most 24 characters), a square for a check box.
void sizeBox(TParEdit* box)
{
    const QFontMetrics fm = box->fontMetrics();
    const int line = box->sizeHint().height();
    if (box->IsCheckBox()) {
        box->setFixedSize(line, line);
        return;
    }
    int text = 0;
    if (box->IsLookup()) {
        for (const QString& entry : box->Parameter->GetLookUpList())
            text = std::max(text, fm.horizontalAdvance(entry.section(u'=', 0, -2)));
        text += line;  // the drop-down arrow
    } else {
        const int chars = box->Parameter->MaxLength > 0 ? std::clamp(box->Parameter->MaxLength, 3, 24) : 12;
        text = fm.horizontalAdvance(QString(chars, u'W')) * 3 / 4;
    }
    box->setFixedWidth(text + 2 * fm.horizontalAdvance(u' ') + 8);
}

// Splits a field's caption into the text before its line and the text just before its box.
const QString kInlineLabel = QStringLiteral(" > ");

// A caption ending "(HH:MM)": its base and the names of its two parts.
struct TimeCaption {
    QString base, first, second;
};
std::optional<TimeCaption> timeCaption(const QString& caption)
{
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\((\\w+):(\\w+)\\)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(caption);
    if (!m.hasMatch()) return std::nullopt;
    return TimeCaption{m.captured(1), m.captured(2), m.captured(3)};
}

// The name a screen reader gives a field box: its caption, with the part it edits.
QString fieldName(const QString& caption)
{
    if (const auto time = timeCaption(caption)) return QStringLiteral("%1(%2)").arg(time->base, time->first);
    return QString(caption).replace(kInlineLabel, QStringLiteral(", "));
}

// The same for a box beside a field: the field's caption and the pair's own.
QString pairName(const QString& lineCaption, QString caption)
{
    if (caption.startsWith(u'~')) caption.remove(0, 1);
    if (caption.isEmpty()) {
        if (const auto time = timeCaption(lineCaption)) return QStringLiteral("%1(%2)").arg(time->base, time->second);
        return lineCaption + QStringLiteral(" (2)");
    }
    const QString line = lineCaption.section(kInlineLabel, 0, 0);
    return line + QStringLiteral(", ") + fieldName(caption);
}

// Fields whose names repeat on the form are told apart by their group's caption, then their page's.
void distinguishRepeatedNames(const QList<QWidget*>& boxes)
{
    for (int pass = 0; pass < 2; ++pass) {
        QHash<QString, int> count;
        for (const QWidget* box : boxes) ++count[box->accessibleName()];
        for (QWidget* box : boxes) {
            if (count.value(box->accessibleName()) < 2) continue;
            QWidget* holder = box->parentWidget();
            while (holder && (pass == 0 ? !qobject_cast<QGroupBox*>(holder) : !qobject_cast<QScrollArea*>(holder)))
                holder = holder->parentWidget();
            const QString title = !holder ? QString()
                                  : pass == 0 ? static_cast<QGroupBox*>(holder)->title()
                                              : holder->objectName();
            if (!title.isEmpty() && !box->accessibleName().startsWith(title))
                box->setAccessibleName(title + u' ' + box->accessibleName());
        }
    }
}

} // namespace

TFormEngine::TFormEngine(const FormLayout& layout, const ParamMapSet& maps, TParamMap* map, TData1& data,
                         WLe10State& state, const QString& formName, QWidget* parent)
    : TPanelForm(parent), m_layout(layout), m_maps(maps), m_map(map), m_data(data), m_state(state), m_formName(formName)
{
    setObjectName(formName);
}

// ---- Building from the layout table

void TFormEngine::BuildForm()
{
    for (const FormLayoutPage& page : m_layout.pages) {
        QWidget* content = buildPage(page);
        if (page.caption == QLatin1String("General")) {
            GeneralLayout->addWidget(content);
            m_pages.insert(page.caption, GeneralBox);
            generalPageBuilt();
            continue;
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(page.caption);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        Panes->addTab(scroll, page.caption);
        m_pages.insert(page.caption, scroll);
    }
    connectFields();
    QList<QWidget*> named;
    for (TParEdit* box : m_boxes)
        if (!box->isHidden()) named << box;
    for (TParamGrid* grid : m_grids) named << grid;
    distinguishRepeatedNames(named);
}

// Groups fill the page's columns, each going to the column that is shortest so far; a wide group
// takes the whole width and starts a new set of columns below it.
QWidget* TFormEngine::buildPage(const FormLayoutPage& page)
{
    auto* content = new QWidget;
    auto* pageLayout = new QVBoxLayout(content);
    pageLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    std::vector<QVBoxLayout*> columns;
    std::vector<int> heights;
    auto newColumns = [&] {
        auto* row = new QHBoxLayout;
        row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        columns.clear();
        heights.assign(size_t(page.columns), 0);
        for (int c = 0; c < page.columns; ++c) {
            auto* column = new QVBoxLayout;
            column->setAlignment(Qt::AlignTop);
            row->addLayout(column);
            columns.push_back(column);
        }
        row->addStretch();
        pageLayout->addLayout(row);
    };
    newColumns();
    for (const FormLayoutGroup& group : page.groups) {
        QGroupBox* box = buildGroup(group);
        if (group.wide) {
            pageLayout->addWidget(box, 0, Qt::AlignLeft);
            newColumns();
            continue;
        }
        const auto shortest = size_t(std::min_element(heights.begin(), heights.end()) - heights.begin());
        columns[shortest]->addWidget(box);
        heights[shortest] += box->sizeHint().height();
    }
    pageLayout->addStretch();
    return content;
}

QGroupBox* TFormEngine::buildGroup(const FormLayoutGroup& group)
{
    auto* box = new QGroupBox(group.caption);
    box->setObjectName(group.name);
    m_controls.insert(group.name, box);
    auto* grid = new QGridLayout(box);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    GroupShape& shape = m_groupShapes[box];
    shape.columns = group.columns;
    QHBoxLayout* line = nullptr;
    QString lineCaption;
    for (const FormLayoutItem& item : group.items) {
        switch (item.kind) {
        case FormLayoutItem::Grid: {
            TParamGrid* table = makeGrid(item, box);
            if (!item.caption.isEmpty()) {  // a group of several grids names each
                auto* title = new QLabel(item.caption, box);
                title->setObjectName(item.name + QStringLiteral("Lbl"));
                title->setBuddy(table);
                m_controls.insert(title->objectName(), title);
                shape.entries.push_back({nullptr, title, true});
            }
            shape.entries.push_back({nullptr, table, true});
            break;
        }
        case FormLayoutItem::Label: {
            auto* label = new QLabel(item.caption, box);
            label->setObjectName(item.name);
            m_controls.insert(item.name, label);
            shape.entries.push_back({nullptr, label, true});
            break;
        }
        case FormLayoutItem::Hidden: {
            TParEdit* hidden = makeBox(item, box);
            hidden->hide();
            break;
        }
        case FormLayoutItem::Field: {
            TParEdit* edit = makeBox(item, box);
            lineCaption = item.caption.isEmpty() && edit->Parameter ? edit->Parameter->ParamName : item.caption;
            auto* label = new QLabel(lineCaption.section(kInlineLabel, 0, 0), box);
            label->setObjectName(item.name + QStringLiteral("Lbl"));
            label->setBuddy(edit);
            edit->setAccessibleName(fieldName(lineCaption));
            m_controls.insert(label->objectName(), label);
            auto* holder = new QWidget(box);
            holder->setObjectName(item.name + QStringLiteral("Line"));
            m_controls.insert(holder->objectName(), holder);
            line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            if (lineCaption.contains(kInlineLabel)) line->addWidget(new QLabel(lineCaption.section(kInlineLabel, 1), holder));
            line->addWidget(edit);
            line->addStretch();
            shape.entries.push_back({label, holder, false});
            break;
        }
        case FormLayoutItem::Button: {
            auto* button = new QPushButton(item.caption, box);
            button->setObjectName(item.name);
            button->setAccessibleName(lineCaption.section(kInlineLabel, 0, 0) + u' ' + item.caption);
            m_controls.insert(item.name, button);
            line->insertWidget(line->count() - 1, button);
            connect(button, &QPushButton::clicked, this, [this, item, group = box] { layoutButton(item, group); });
            break;
        }
        case FormLayoutItem::Pair: {
            TParEdit* edit = makeBox(item, box);
            if (!item.caption.isEmpty() && !item.caption.startsWith(u'~')) {
                auto* label = new QLabel(item.caption, box);
                label->setObjectName(item.name + QStringLiteral("Lbl"));
                label->setBuddy(edit);
                m_controls.insert(label->objectName(), label);
                line->insertWidget(line->count() - 1, label);
            }
            edit->setAccessibleName(pairName(lineCaption, item.caption));
            line->insertWidget(line->count() - 1, edit);
            break;
        }
        }
    }
    stackGroup(box);
    return box;
}

// The shown entries of a group go to its layout one after the other, fields filling the columns
// row by row and grids and labels taking whole rows, so that hidden fields leave no holes. A group
// with nothing to show hides.
void TFormEngine::stackGroup(QGroupBox* box)
{
    GroupShape& shape = m_groupShapes[box];
    std::vector<bool> shownNow;
    for (const GroupEntry& entry : shape.entries) shownNow.push_back(!entry.widget->isHidden());
    const bool anyShown = std::find(shownNow.begin(), shownNow.end(), true) != shownNow.end();
    const bool shown = anyShown && m_state.IsVisible(box->objectName());
    if (box->parentWidget() && shown != !box->isHidden()) box->setVisible(shown);  // not while being built
    if (shownNow == shape.placed) return;  // the same fields as last time: their places hold
    shape.placed = shownNow;
    auto* grid = static_cast<QGridLayout*>(box->layout());
    for (const GroupEntry& entry : shape.entries) {
        if (entry.label) grid->removeWidget(entry.label);
        grid->removeWidget(entry.widget);
    }
    int row = 0, column = 0;
    for (const GroupEntry& entry : shape.entries) {
        if (entry.widget->isHidden()) continue;
        if (entry.wide) {
            if (column > 0) ++row;
            column = 0;
            grid->addWidget(entry.widget, row++, 0, 1, 2 * shape.columns, Qt::AlignLeft);
            continue;
        }
        grid->addWidget(entry.label, row, 2 * column);
        grid->addWidget(entry.widget, row, 2 * column + 1);
        if (++column == shape.columns) {
            column = 0;
            ++row;
        }
    }
}

TParEdit* TFormEngine::makeBox(const FormLayoutItem& item, QWidget* parent)
{
    auto* box = new TParEdit(parent);
    box->setObjectName(item.name);
    box->LabelPosition = 0;
    box->Parameter = m_map->Param(item.row);
    box->Loaded();
    if (box->Parameter) sizeBox(box);
    m_controls.insert(item.name, box);
    m_designRow.insert(item.name, item.row);
    m_boxes.push_back(box);
    return box;
}

TParamGrid* TFormEngine::makeGrid(const FormLayoutItem& item, QWidget* parent)
{
    auto* grid = new TParamGrid(parent);
    grid->setObjectName(item.name);
    grid->setAccessibleName(item.caption.isEmpty() ? static_cast<QGroupBox*>(parent)->title() : item.caption);
    grid->Parameter = m_map->Param(item.row);
    if (!item.heading.isEmpty()) {
        grid->FixedColText = {item.heading};
        m_gridHeading.insert(item.name, item.heading);
    }
    grid->DesignHeight = grid->horizontalHeader()->sizeHint().height() +
                         kVisibleGridRows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth();
    grid->Loaded();
    m_controls.insert(item.name, grid);
    m_designRow.insert(item.name, item.row);
    m_grids.push_back(grid);
    return grid;
}

TParEdit* TFormEngine::Box(const QString& name) const
{
    return qobject_cast<TParEdit*>(m_controls.value(name));
}

TParamGrid* TFormEngine::GridNamed(const QString& name) const
{
    return qobject_cast<TParamGrid*>(m_controls.value(name));
}

// ---- Showing what a load decided

void TFormEngine::applyState()
{
    bindBoxes();
    shapeGrids();
    applyVisibility();
    applyEnabling();
    m_cellsShown = 0;
    applyCells();
    applyLabels();
    for (auto it = m_state.readOnly.cbegin(); it != m_state.readOnly.cend(); ++it)
        if (TParEdit* box = Box(it.key())) box->setReadOnly(it.value());
}

void TFormEngine::applyEnabling()
{
    // A control that an earlier load decided and this state does not name is at its design
    // state again: enabled.
    for (const QString& name : std::as_const(m_enablingShown))
        if (!m_state.enabled.contains(name)) enableControl(name, true);
    m_enablingShown.clear();
    for (auto it = m_state.enabled.cbegin(); it != m_state.enabled.cend(); ++it) {
        enableControl(it.key(), it.value());
        m_enablingShown.insert(it.key());
    }
}

void TFormEngine::enableControl(const QString& name, bool on)
{
    QWidget* control = Control(name);
    if (auto* box = qobject_cast<TParEdit*>(control))
        box->SetEnabled(on);
    else if (control)
        control->setEnabled(on);
}

// Cell enabling decided since the last time it was shown.
void TFormEngine::applyCells()
{
    if (m_cellsShown > m_state.cellEnabled.size()) m_cellsShown = 0;  // a load started the list again
    for (; m_cellsShown < m_state.cellEnabled.size(); ++m_cellsShown) {
        const auto& [cell, on] = m_state.cellEnabled[m_cellsShown];
        if (TParamGrid* grid = GridNamed(cell.grid)) grid->CellSetEnabled(cell.col, cell.row, true, on);
        else unknownEffect(cell.grid);
    }
}

// Texts that loading gives labels and group captions; a box's name stands for its label.
void TFormEngine::applyLabels()
{
    for (auto it = m_state.labelText.cbegin(); it != m_state.labelText.cend(); ++it) {
        // "grid.row": the heading of the grid's column of that row.
        if (const qsizetype dot = it.key().indexOf(u'.'); dot > 0) {
            TParamGrid* grid = GridNamed(it.key().left(dot));
            const QString row = it.key().mid(dot + 1);
            int col = 0;
            for (size_t c = 0; grid && c < grid->ColParams.size(); ++c)
                if (grid->ColParams[c] && grid->ColParams[c]->objectName() == row) col = int(c) + 1;
            if (!grid) unknownEffect(it.key());
            else if (col > 0) grid->SetCell(col, 0, it.value());
            continue;
        }
        QWidget* control = Control(it.key());
        if (!qobject_cast<QLabel*>(control) && !qobject_cast<QGroupBox*>(control))
            control = Control(it.key() + QStringLiteral("Lbl"));
        if (auto* label = qobject_cast<QLabel*>(control)) label->setText(shownLabel(it.key(), it.value()));
        if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(it.value());
    }
}

void TFormEngine::bindBoxes()
{
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParEdit* box = Box(it.key());
        if (!box) continue;
        TParameter* row = m_map->Param(m_state.boundTo.value(it.key(), it.value()));
        box->Parameter = row;
        box->Loaded();  // limits, lists and hints follow what loading set on the row
        // A load may give a list other lines (the languages): the box is sized for them again.
        if (row && box->IsLookup() && m_sizedList.value(box) != row->GetLookUpList()) {
            sizeBox(box);
            m_sizedList.insert(box, row->GetLookUpList());
        }
    }
}

void TFormEngine::shapeGrids()
{
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParamGrid* grid = GridNamed(it.key());
        if (!grid) continue;
        if (m_state.fixedColText.contains(it.key())) {
            QStringList texts = m_state.fixedColText.value(it.key());
            for (int r = 0; r < texts.size(); ++r)  // an empty line keeps the heading or the number
                if (texts[r].isEmpty())
                    texts[r] = r == 0 ? m_gridHeading.value(it.key(), ParEditMsg(PemNumberHeading)) : QString::number(r);
            grid->FixedColText = texts;
        }
        if (m_state.readOnlyCol.contains(it.key())) grid->ReadOnlyCol = m_state.readOnlyCol.value(it.key());
        grid->Loaded();
    }
}

void TFormEngine::showPage(const QString& caption, bool on)
{
    QWidget* page = m_pages.value(caption);
    const int index = page ? Panes->indexOf(page) : -1;
    if (index > 0 && !(m_accessLevel == 4 && on)) ShowPage(index, on);
}

void TFormEngine::applyVisibility()
{
    applyControlVisibility();
    for (auto it = m_groupShapes.cbegin(); it != m_groupShapes.cend(); ++it) stackGroup(it.key());
}

void TFormEngine::applyControlVisibility()
{
    // A control that an earlier load decided and this state does not name is shown again.
    for (const QString& name : std::as_const(m_visibilityShown))
        if (!m_state.visible.contains(name)) showControl(name, true);
    m_visibilityShown.clear();
    for (auto it = m_state.visible.cbegin(); it != m_state.visible.cend(); ++it) {
        showControl(it.key(), it.value());
        m_visibilityShown.insert(it.key());
    }
}

void TFormEngine::showControl(const QString& name, bool on)
{
    if (m_pages.contains(name)) {
        showPage(name, on);
        return;
    }
    QWidget* control = Control(name);
    if (!control) return;
    // A field shows or hides with its label and, when it leads its line, the whole line.
    if (QWidget* line = Control(name + QStringLiteral("Line"))) line->setVisible(on);
    if (QWidget* label = Control(name + QStringLiteral("Lbl"))) label->setVisible(on);
    control->setVisible(on);
}

void TFormEngine::RefreshControls()
{
    for (TParEdit* box : m_boxes)
        if (box->Parameter) box->SetText();
    for (TParamGrid* grid : m_grids)
        if (grid->Parameter) grid->SetText();
    AfterRefresh();
}

void TFormEngine::fitChangedGrids()
{
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParamGrid* grid = GridNamed(it.key());
        if (!grid) continue;
        QStringList shape = grid->FixedColText;
        // Headings count: texts of another language fit the grid anew.
        for (const TParameter* column : grid->ColParams)
            shape << (column ? column->objectName() + u'\n' + column->ParamName : QString());
        if (m_fittedShape.value(it.key()) == shape) continue;
        m_fittedShape.insert(it.key(), shape);
        fitGrid(grid);
    }
}

// A load may disable the current cell of a grid: the first enabled row of its column becomes the
// current one, so the editor never opens on it.
void TFormEngine::moveOffDisabledCell(TParamGrid* grid)
{
    if (grid->IsCellEnabled(grid->Col(), grid->Row())) return;
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->IsCellEnabled(grid->Col(), row)) {
            grid->MoveTo(grid->Col(), row);
            return;
        }
}

// Columns as wide as their widest text, and never narrower than their design width. The grid
// fills its width by scaling its columns, so it is fitted while wide and then made as wide as
// its columns need.
void TFormEngine::fitGrid(TParamGrid* grid)
{
    grid->setMinimumWidth(0);
    grid->setMaximumWidth(QWIDGETSIZE_MAX);
    grid->resize(4000, grid->height());
    const int fitted = grid->FitColumnWidths();
    grid->setFixedWidth(fitted);
    grid->AdjCellArea(false);
    // Design widths, and room for a text column's longest entry even while it is empty.
    const QList<int> widths = designColumnWidths(grid->objectName());
    const double scale = DpiScale(grid);
    const int pad = ScaledPx(12, scale);
    int extra = 0;
    std::vector<int> columns = grid->ColumnPixelWidths();
    for (int c = 0; c < grid->ColCount(); ++c) {
        int wanted = c < int(widths.size()) ? ScaledPx(widths[c], scale) : 0;
        if (c == 0 && marksRows(grid->objectName()))  // room for the mark of a waiting row
            for (int row = 1; row < grid->RowCount(); ++row)
                wanted = std::max(wanted, grid->verticalHeader()->fontMetrics().horizontalAdvance(
                                              UnmarkedRowText(grid->Cell(0, row)) + kRowMark) + pad);
        const TParameter* column = c > 0 && c <= int(grid->ColParams.size()) ? grid->ColParams[size_t(c - 1)] : nullptr;
        if (column && column->DataType == dtString && column->GetLookUpList().isEmpty() && column->MaxLength > 0)
            wanted = std::max(wanted, grid->fontMetrics().averageCharWidth() * std::min(column->MaxLength, 16) + pad);
        int& now = columns[size_t(c)];
        if (now >= wanted) continue;
        extra += wanted - now;
        now = wanted;
    }
    if (extra == 0) return;
    grid->setFixedWidth(fitted + extra);
    grid->SetColumnPixelWidths(columns);
}

// ---- Field events, passed to the form's rules

// The row an event of a box or a grid is about: the box's, or the column of the grid's cell.
TParEdit* TFormEngine::editorOf(QObject* sender) const
{
    if (auto* grid = qobject_cast<TParamGrid*>(sender)) return grid->ParamEditor;
    return qobject_cast<TParEdit*>(sender);
}

void TFormEngine::connectFields()
{
    for (TParEdit* box : m_boxes) {
        box->OnSetText = [this](QObject* sender) { fieldSet(sender); };
        box->BeforeSetText = [this, known = static_cast<const TParameter*>(nullptr), ruled = false](QObject* sender,
                                                                                                    QString& text) mutable {
            TParEdit* edit = editorOf(sender);
            if (!edit || !edit->Parameter) return;
            if (known != edit->Parameter) {  // some loads bind a box to another row
                known = edit->Parameter;
                ruled = hasDisplayRule(known->objectName());
            }
            if (ruled) displayText(edit, text);
        };
        box->BeforeUpdate = [this](QObject* sender, QString& text) { beforeUpdate(sender, text); };
        box->OnKeyPress = [this](QObject* sender, QChar& key) { convertKey(editorOf(sender), key); };
        box->installEventFilter(this);  // entering a box sets up its checks
    }
    for (TParamGrid* grid : m_grids) {
        grid->OnSetText = [this](QObject* sender) { fieldSet(sender); };
        // Most columns show their stored text, and a refresh passes every cell through here.
        struct ColumnRule {
            const TParameter* known = nullptr;
            bool ruled = false;
            int shift = 0;  // a column that reads the record of the grid's own number
        };
        auto columnRules = std::make_shared<std::vector<ColumnRule>>();
        grid->BeforeSetText = [this, grid, columnRules](QObject*, int col, QString& text, int row) {
            TParameter* column = col >= 0 && col < int(grid->ColParams.size()) ? grid->ColParams[size_t(col)] : nullptr;
            if (!column) return;
            if (columnRules->size() <= size_t(col)) columnRules->resize(size_t(col) + 1);
            ColumnRule& rule = (*columnRules)[size_t(col)];
            if (rule.known != column) {
                rule = {column, hasDisplayRule(column->objectName()),
                        grid->ColParams[0] ? GridColumnItemShift(*grid->ColParams[0], *column) : 0};
            }
            if (rule.shift != 0 && column->DataInfo && column->DataInfo->hasBuffer()) column->UpdValues(text, row + rule.shift, 'R');
            if (rule.ruled) text = shownText(column->objectName(), row + rule.shift, text);
        };
        grid->BeforeUpdate = [this](QObject* sender, QString& text) { beforeUpdate(sender, text); };
        grid->OnKeyPress = [this](QObject* sender, QChar& key) { convertKey(editorOf(sender), key); };
        grid->OnSelectCell = [this, grid](QObject*, int col, int row, bool&) { selectField(grid, col, row); };
    }
}

bool TFormEngine::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<TParEdit*>(watched); box && !box->Grid() && box->Parameter)
            applySetup(box, cellSetup(box->Parameter->objectName(), box->ParamIndex));
    return TPanelForm::eventFilter(watched, event);
}

void TFormEngine::selectField(TParamGrid* grid, int col, int row)
{
    if (m_state.Loading || col < 1 || col > int(grid->ColParams.size())) return;
    const TParameter* column = grid->ColParams[size_t(col - 1)];
    if (column) applySetup(grid->ParamEditor, cellSetup(column->objectName(), row));
    applyEffects({});  // selecting may rebuild lists and limits
}

void TFormEngine::SetUp(int userLevel)
{
    TPanelForm::SetUp(userLevel);
    SetAccessLevel(userLevel);
}

QString TFormEngine::RPAccessCodeText() const
{
    const TParEdit* code = Box(QStringLiteral("AccCodeRP"));
    return code ? code->text() : QString();
}

// The duplicate rule, the messages and the hint of the field being entered.
void TFormEngine::applySetup(TParEdit* box, const WLe10EditSetup& setup)
{
    box->DifferIndex = setup.differCode | (setup.compareImage ? TParEdit::DifferByImage : 0);
    box->OwnCheck = setup.ownCheck;
    ParEditMsgs = LanguageParEditMsgs;  // the field's own messages replace entries of the language's
    for (auto it = setup.parEditMsgs.cbegin(); it != setup.parEditMsgs.cend(); ++it)
        if (it.key() >= 0 && it.key() < ParEditMsgs.size()) ParEditMsgs[it.key()] = it.value();
    box->SetLimits(setup.limits);
    if (!setup.hint.isEmpty()) box->SetHint(setup.hint);
}

void TFormEngine::displayText(TParEdit* box, QString& text)
{
    if (box && box->Parameter) text = shownText(box->Parameter->objectName(), box->ParamIndex, text);
}

// What a field shows for a stored text. Showing checks and writes nothing, so it applies during
// the refresh of a load as well, where the rules that act on edits stay quiet.
QString TFormEngine::shownText(const QString& row, int item, const QString& stored)
{
    const QScopedValueRollback showing(m_state.Loading, false);
    return displayRule(row, item, stored);
}

void TFormEngine::convertKey(TParEdit* box, QChar& key)
{
    if (!box || !box->Parameter || key.isNull()) return;
    const QString converted = typedRule(box->Parameter->objectName(), QString(key));
    if (converted.size() == 1) key = converted.at(0);
}

// The field rules see an entry before it is written: they refuse it (the box keeps the focus),
// store it themselves, or let the box write what they made of it.
void TFormEngine::beforeUpdate(QObject* sender, QString& text)
{
    TParEdit* box = editorOf(sender);
    if (!box || !box->Parameter || m_state.Loading) return;
    const QString row = box->Parameter->objectName();
    const int item = box->ParamIndex;
    const auto ask = [](const QString& question) { return AskMsg(question, MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes; };
    // The box converted the keys as they were typed and checked the entry on leaving; the rest of
    // the edit, the write included, is the core's one sequence.
    const FieldEditResult result = editRule(
        *box->Parameter, item,
        FieldEdit{.text = text, .convert = false, .accepted = true, .listIndex = box->ListIndex, .messages = ParEditMsgs},
        ask);
    if (!result.message.isEmpty()) ShowMsg(result.message, result.kind);
    box->UpdateCancelled = !result.written;
    box->UpdateHandled = result.written;
    if (!result.written) return;
    m_pendingUpdate = {box, row, item};
    m_pendingEffects = result.effects;
}

// After a field showed a value: the value the user just stored is spread to where else it lives.
void TFormEngine::fieldSet(QObject* sender)
{
    if (m_state.Loading) return;
    const auto* grid = qobject_cast<TParamGrid*>(sender);
    if (grid && grid->Busy()) return;
    TParEdit* box = editorOf(sender);
    if (!box || !box->Parameter) return;
    if (m_pendingUpdate.box != box) {
        fieldRefreshed(box);
        return;
    }
    m_pendingUpdate = {};
    const WLe10Effects effects = std::exchange(m_pendingEffects, {});
    for (TParEdit* twin : m_boxes)  // another box of the same row shows the new value too
        if (twin != box && twin->Parameter == box->Parameter && !twin->Grid()) twin->SetText();
    fieldWritten(sender, effects);
    reportIdentity(effects);
    applyEffects(effects.refresh);
}

void TFormEngine::reportIdentity(const WLe10Effects& effects)
{
    if (effects.identityChanged) {
        if (IdentityChanged) IdentityChanged(effects.addressChanged);
    } else if (effects.addressChanged && AddressChanged) {
        AddressChanged();
    }
}

void TFormEngine::selectColumnOfCurrentRow(TParamGrid* grid, int col)
{
    if (m_state.Loading || !grid || col < 1 || col > int(grid->ColParams.size())) return;
    const TParameter* column = grid->ColParams[size_t(col - 1)];
    if (!column) return;
    const WLe10EditSetup setup = cellSetup(column->objectName(), grid->Row());
    if (grid->Col() == col) applySetup(grid->ParamEditor, setup);
}

void TFormEngine::applyEffects(const QStringList& refresh)
{
    if (refresh.contains(QLatin1String("RefreshPanelControls"))) {
        // The form's shape changes: it is laid out again once the edit that asked has ended.
        QTimer::singleShot(0, this, [this] {
            if (RefreshPanel) {
                RefreshPanel();
            } else {
                SetPanelVersion(m_version);
                RefreshControls();
            }
        });
        return;
    }
    effectsBeforeShow(refresh);
    applyVisibility();
    applyEnabling();
    applyCells();
    applyLabels();
    effectsAfterShow(refresh);
    if (refresh.isEmpty()) return;
    QSet<QObject*> done;
    for (const QString& name : refresh) {
        // A label shows its text again with the others above.
        bool known = ownEffect(name) || qobject_cast<QLabel*>(Control(name));
        for (TParEdit* box : m_boxes) {
            if (box->objectName() != name && !(box->Parameter && box->Parameter->objectName() == name)) continue;
            known = true;
            if (!done.contains(box)) {
                done.insert(box);
                box->SetText();
            }
        }
        for (TParamGrid* grid : m_grids) {
            bool shows = grid->objectName() == name;
            for (const TParameter* column : grid->ColParams) shows = shows || (column && column->objectName() == name);
            if (!shows) continue;
            known = true;
            if (!done.contains(grid)) {
                done.insert(grid);
                grid->SetText();
            }
        }
        if (!known) unknownEffect(name);
    }
    effectsShown(refresh, done);
}

// A rule named an effect the form does not carry out: a fault of the form, kept for the tests
// and reported.
void TFormEngine::unknownEffect(const QString& name)
{
    if (m_unknownEffects.contains(name)) return;
    m_unknownEffects << name;
    qWarning("%s: unknown effect %s", qPrintable(m_formName), qPrintable(name));
}
