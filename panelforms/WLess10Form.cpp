#include "panelforms/WLess10Form.h"
#include "panelforms/WLess10Commands.h"

#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/DynForms.h"
#include "core/FieldEdit.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Derived.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Layout.h"
#include "core/WLe10Lists.h"
#include "core/WLe10Rules.h"
#include "tools/SensorDialogs.h"
#include "ui/MessageBoxes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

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

// The registered-number grids: the fixed text of a row whose slot waits to be sent to the panel
// ends in the mark.
const QString kRegistrationMark = QStringLiteral(" *");
bool isRegistrationGrid(const QString& name)
{
    static const QSet<QString> grids{QStringLiteral("ZoneNum"), QStringLiteral("KFobRN"), QStringLiteral("SKeyRN"),
                                     QStringLiteral("KPadRN"),  QStringLiteral("WLRep"),  QStringLiteral("WZExpRN"),
                                     QStringLiteral("WSirRN")};
    return grids.contains(name);
}
QString unmarked(QString text)
{
    if (text.endsWith(kRegistrationMark)) text.chop(kRegistrationMark.size());
    return text;
}

} // namespace

TpanWLess_10::TpanWLess_10(const ParamMapSet& maps, TData1& data, QWidget* parent)
    : TPanelForm(parent), m_maps(maps), m_data(data)
{
    setObjectName(QStringLiteral("panWLess_10"));
    m_localRows = CreateWLe10LocalRows(this, m_maps);
    // The additional zone the dual sensor dialog offers, kept in a scratch byte while it is open.
    m_dualZone = new TParameter(this, QStringLiteral("DualZone"));
    m_dualZone->ParamName = QStringLiteral("Additional Zone");
    m_dualZone->DataInfo = m_data.Temp;
    m_dualZone->Address = 90;
    build();
    buildRegistrationButton();
    m_commands = new TWLess10Commands(*this, m_maps, m_data);
}

// ---- Building from the layout table

void TpanWLess_10::build()
{
    for (const FormLayoutPage& page : FormLayout::WLe10().pages) {
        QWidget* content = buildPage(page);
        if (page.caption == QLatin1String("General")) {
            GeneralLayout->addWidget(content);
            m_pages.insert(page.caption, GeneralBox);
            buildModuleGrid();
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
QWidget* TpanWLess_10::buildPage(const FormLayoutPage& page)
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

QGroupBox* TpanWLess_10::buildGroup(const FormLayoutGroup& group)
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
            connect(button, &QPushButton::clicked, this, [this, row = item.row, group = box] {
                WLe10Effects effects;
                DisableSchedule(rulesContext(), row, effects);
                for (TParEdit* field : group->findChildren<TParEdit*>()) field->SetText();  // the days share a byte
                applyEffects(effects.refresh);
            });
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
void TpanWLess_10::stackGroup(QGroupBox* box)
{
    GroupShape& shape = m_groupShapes[box];
    std::vector<bool> shownNow;
    for (const GroupEntry& entry : shape.entries) shownNow.push_back(!entry.widget->isHidden());
    const bool anyShown = std::find(shownNow.begin(), shownNow.end(), true) != shownNow.end();
    const bool shown = anyShown && State.IsVisible(box->objectName());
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

TParEdit* TpanWLess_10::makeBox(const FormLayoutItem& item, QWidget* parent)
{
    auto* box = new TParEdit(parent);
    box->setObjectName(item.name);
    box->LabelPosition = 0;
    box->Parameter = m_maps.wle10->Param(item.row);
    box->Loaded();
    if (box->Parameter) sizeBox(box);
    m_controls.insert(item.name, box);
    m_designRow.insert(item.name, item.row);
    m_boxes.push_back(box);
    return box;
}

TParamGrid* TpanWLess_10::makeGrid(const FormLayoutItem& item, QWidget* parent)
{
    auto* grid = new TParamGrid(parent);
    grid->setObjectName(item.name);
    grid->setAccessibleName(item.caption.isEmpty() ? static_cast<QGroupBox*>(parent)->title() : item.caption);
    grid->Parameter = m_maps.wle10->Param(item.row);
    grid->DesignHeight = grid->horizontalHeader()->sizeHint().height() +
                         kVisibleGridRows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth();
    grid->Loaded();
    m_controls.insert(item.name, grid);
    m_designRow.insert(item.name, item.row);
    m_grids.push_back(grid);
    return grid;
}

TParEdit* TpanWLess_10::Box(const QString& name) const
{
    return qobject_cast<TParEdit*>(m_controls.value(name));
}

TParamGrid* TpanWLess_10::GridNamed(const QString& name) const
{
    return qobject_cast<TParamGrid*>(m_controls.value(name));
}

// DNloadRN sends the marked registered numbers to the panel; the main window runs that command.
// It stands under the registered zones, shown only by the load of a panel that registers
// its devices from the form.
void TpanWLess_10::buildRegistrationButton()
{
    auto* group = qobject_cast<QGroupBox*>(Control(QStringLiteral("ZoneNumGrp")));
    if (!group) return;
    auto* button = new QPushButton(QStringLiteral("Download Registered Numbers"), group);
    button->setObjectName(QStringLiteral("DNloadRN"));
    button->hide();
    button->setEnabled(false);
    m_controls.insert(button->objectName(), button);
    m_groupShapes[group].entries.push_back({nullptr, button, true});
    stackGroup(group);
}

// ---- Access level

void TpanWLess_10::SetUp(int userLevel)
{
    TPanelForm::SetUp(userLevel);
    SetAccessLevel(userLevel);
}

void TpanWLess_10::SetAccessLevel(int level)
{
    ::SetAccessLevel(State, level);
    applyVisibility();
}

QString TpanWLess_10::RPAccessCodeText() const
{
    const TParEdit* code = Box(QStringLiteral("AccCodeRP"));
    return code ? code->text() : QString();
}

// ---- Loading

void TpanWLess_10::LoadData(const QString& version)
{
    TPanelForm::SetPanelVersion(version);
    LoadWLe10(m_maps, m_data, State,
              WLe10LoadOptions{.internalMode = InternalMode, .usEdition = USEdition,
                               .keepRegistrationBytes = KeepRegistrationBytes,
                               .liveMonitor = m_commands && m_commands->MonitorExists && m_commands->MonitorExists()});
    m_languageClass = LanguageClass(m_data, m_maps, State);
    m_pendingUpdate = {};
    applyState();
    ShowDeviceSignatures();
}

// ---- Field events

WLe10Context TpanWLess_10::rulesContext()
{
    WLe10Context ctx{m_maps, m_data, State};
    ctx.languageClass = m_languageClass;
    ctx.mainBusy = MainBusy && MainBusy();
    ctx.local = &m_localRows;
    ctx.chooseDualZone = [this](const QList<int>& offered, int preselected) { return chooseDualZone(offered, preselected); };
    return ctx;
}

// The dual sensor dialog over the zone being registered: its type, pulses and input protection,
// and the additional zone among those offered. Returns the chosen zone (0: none).
int TpanWLess_10::chooseDualZone(const QList<int>& offered, int preselected)
{
    TParamGrid* zones = GridNamed(QStringLiteral("ZoneNum"));
    if (!zones || !m_data.Temp->hasBuffer()) return preselected;
    const int zone = zones->Row();
    const bool fiveTypes = zones->ParamEditor->text().startsWith(QLatin1String("4C"), Qt::CaseInsensitive);
    // The types: five for the "4C" sensor, three for the "4A" one; without a zone to offer, none
    // of the two that need one.
    QStringList types;
    for (int line = 0; line < (fiveTypes ? 5 : 3); ++line)
        if (!offered.isEmpty() || (line != 2 && line != 4)) types << WLe10Lists::Desc().at(26 + line);
    QStringList zoneLines;
    for (int z : offered) zoneLines << QStringLiteral("Zone %1=%1").arg(z);
    TParameter& led = m_maps.wle10->Row(QStringLiteral("ZoLED"));
    const QStringList ledLines = led.LookUpList();
    const QByteArray ledMask = led.BoolinMask();
    led.SetLookUpList(types);
    led.SetBoolinMask("00000111");
    m_dualZone->SetLookUpList(zoneLines);
    m_data.Temp->Buffer()[m_dualZone->Address] = uint8_t(preselected ? preselected : offered.value(0));

    auto* dialog = new TfrmMagUniDet(this);
    const std::pair<TParEdit*, TParameter*> bindings[] = {
        {dialog->Type, &led},
        {dialog->AddZone, m_dualZone},
        {dialog->Pulses, &m_maps.wle10->Row(QStringLiteral("ZoPCouNu"))},
        {dialog->InpProt, &m_maps.wle10->Row(QStringLiteral("ZoInpProt"))},
    };
    for (const auto& [box, row] : bindings) {
        box->Parameter = row;
        box->ParamIndex = row == m_dualZone ? 1 : zone;
        box->Loaded();
    }
    dialog->exec();
    const int chosen = offered.contains(m_data.Temp->Buffer()[m_dualZone->Address]) ? m_data.Temp->Buffer()[m_dualZone->Address] : 0;
    led.SetLookUpList(ledLines);
    led.SetBoolinMask(ledMask);
    return chosen;
}

// The row an event of a box or a grid is about: the box's, or the column of the grid's cell.
TParEdit* TpanWLess_10::editorOf(QObject* sender) const
{
    if (auto* grid = qobject_cast<TParamGrid*>(sender)) return grid->ParamEditor;
    return qobject_cast<TParEdit*>(sender);
}

void TpanWLess_10::connectFields()
{
    for (TParEdit* box : m_boxes) {
        box->OnSetText = [this](QObject* sender) { fieldSet(sender); };
        box->BeforeSetText = [this](QObject* sender, QString& text) { displayText(editorOf(sender), text); };
        box->BeforeUpdate = [this](QObject* sender, QString& text) { beforeUpdate(sender, text); };
        box->OnKeyPress = [this](QObject* sender, QChar& key) { convertKey(editorOf(sender), key); };
        box->installEventFilter(this);  // entering a box sets up its checks
    }
    for (TParamGrid* grid : m_grids) {
        grid->OnSetText = [this](QObject* sender) { fieldSet(sender); };
        grid->BeforeSetText = [this, grid](QObject*, int col, QString& text, int row) {
            const TParameter* column = col >= 0 && col < int(grid->ColParams.size()) ? grid->ColParams[size_t(col)] : nullptr;
            if (column) text = shownText(column->objectName(), row, text);
        };
        grid->BeforeUpdate = [this](QObject* sender, QString& text) { beforeUpdate(sender, text); };
        grid->OnKeyPress = [this](QObject* sender, QChar& key) { convertKey(editorOf(sender), key); };
        grid->OnSelectCell = [this, grid](QObject*, int col, int row, bool&) { selectField(grid, col, row); };
    }
    if (TParamGrid* wireless = GridNamed(QStringLiteral("ZonesWLGrd")))
        wireless->OnSetAllText = [this, wireless](QObject*) { disableAfterNotApplicable(wireless); };
    // The supervision, loop and speed columns of a zone that does not use them say so.
    if (TParamGrid* zones = GridNamed(QStringLiteral("Zones"))) {
        zones->DisabledCellText = QStringLiteral("N/A");
        zones->DisabledTextFromCol = 10;
    }
    if (TParamGrid* groups = GridNamed(QStringLiteral("EvAccGrGrd"))) {
        groups->verticalHeader()->viewport()->installEventFilter(this);
        // The only place the Ctrl+click on an account's number is explained.
        const QString hint = WLe10Lists::LineName(WLe10Lists::Msges().at(33));
        groups->setToolTip(hint);
        groups->verticalHeader()->setToolTip(hint);
        groups->setAccessibleDescription(hint);
    }
}

bool TpanWLess_10::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl + click on an account's number in the account groups grid enables all its groups.
    TParamGrid* groups = GridNamed(QStringLiteral("EvAccGrGrd"));
    if (groups && watched == groups->verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton && (click->modifiers() & Qt::ControlModifier)) {
            const int item = groups->verticalHeader()->logicalIndexAt(click->position().toPoint()) + 1;
            WLe10Effects effects;
            ClearAccountGroups(rulesContext(), item, effects);
            applyEffects(effects.refresh);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<TParEdit*>(watched); box && !box->Grid() && box->Parameter)
            applySetup(box, SelectCell(rulesContext(), box->Parameter->objectName(), box->ParamIndex));
    return TPanelForm::eventFilter(watched, event);
}

void TpanWLess_10::selectField(TParamGrid* grid, int col, int row)
{
    if (State.Loading || col < 1 || col > int(grid->ColParams.size())) return;
    const TParameter* column = grid->ColParams[size_t(col - 1)];
    if (column) applySetup(grid->ParamEditor, SelectCell(rulesContext(), column->objectName(), row));
    applyEffects({});  // selecting may rebuild lists and limits
}

// The duplicate rule, the messages and the hint of the field being entered.
void TpanWLess_10::applySetup(TParEdit* box, const WLe10EditSetup& setup)
{
    box->DifferIndex = setup.differCode | (setup.compareImage ? TParEdit::DifferByImage : 0);
    box->OwnCheck = setup.ownCheck;
    ParEditMsgs = DefaultParEditMsgs();
    for (auto it = setup.parEditMsgs.cbegin(); it != setup.parEditMsgs.cend(); ++it)
        if (it.key() >= 0 && it.key() < ParEditMsgs.size()) ParEditMsgs[it.key()] = it.value();
    box->SetLimits(setup.limits);
    if (!setup.hint.isEmpty()) box->SetHint(setup.hint);
}

void TpanWLess_10::displayText(TParEdit* box, QString& text)
{
    if (box && box->Parameter) text = shownText(box->Parameter->objectName(), box->ParamIndex, text);
}

// What a field shows for a stored text. Showing checks and writes nothing, so it applies during
// the refresh of a load as well, where the rules that act on edits stay quiet.
QString TpanWLess_10::shownText(const QString& row, int item, const QString& stored)
{
    const QScopedValueRollback showing(State.Loading, false);
    return DisplayText(rulesContext(), row, item, stored);
}

void TpanWLess_10::convertKey(TParEdit* box, QChar& key)
{
    if (!box || !box->Parameter || key.isNull()) return;
    const QString converted = ConvertTyped(rulesContext(), box->Parameter->objectName(), QString(key));
    if (converted.size() == 1) key = converted.at(0);
}

// The field rules see an entry before it is written: they refuse it (the box keeps the focus),
// store it themselves, or let the box write what they made of it.
void TpanWLess_10::beforeUpdate(QObject* sender, QString& text)
{
    TParEdit* box = editorOf(sender);
    if (!box || !box->Parameter || State.Loading) return;
    const QString row = box->Parameter->objectName();
    const int item = box->ParamIndex;
    const auto ask = [](const QString& question) { return AskMsg(question, MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes; };
    // The box converted the keys as they were typed and checked the entry on leaving; the rest of
    // the edit, the write included, is the core's one sequence.
    const WLe10Context ctx = rulesContext();
    const FieldEditResult result = ApplyFieldEdit(
        &ctx, *box->Parameter, item,
        FieldEdit{.text = text, .convert = false, .accepted = true, .listIndex = box->ListIndex,
                  .messages = ParEditMsgs},
        ask);
    if (!result.message.isEmpty()) ShowMsg(result.message, result.kind);
    box->UpdateCancelled = !result.written;
    box->UpdateHandled = result.written;
    if (!result.written) return;
    m_pendingUpdate = {box, row, item};
    m_pendingEffects = result.effects;
}

// After a field showed a value: the value the user just stored is spread to where else it lives.
void TpanWLess_10::fieldSet(QObject* sender)
{
    if (State.Loading) return;
    const auto* grid = qobject_cast<TParamGrid*>(sender);
    if (grid && grid->Busy()) return;
    TParEdit* box = editorOf(sender);
    if (!box || !box->Parameter || m_pendingUpdate.box != box) return;
    const PendingUpdate update = std::exchange(m_pendingUpdate, {});
    const WLe10Effects effects = std::exchange(m_pendingEffects, {});
    for (TParEdit* twin : m_boxes)  // another box of the same row shows the new value too
        if (twin != box && twin->Parameter == box->Parameter && !twin->Grid()) twin->SetText();
    const QString name = sender->objectName();
    if (!grid && (name == QLatin1String("SyLangNew") || name == QLatin1String("Lang") || name == QLatin1String("FaCurLang")))
        languageChanged(name);
    if (effects.identityChanged && IdentityChanged) IdentityChanged(effects.addressChanged);
    applyEffects(effects.refresh);
}

// Shows what a rule changed: enabling and visibility it decided, and the texts it asks for again.
void TpanWLess_10::applyEffects(const QStringList& refresh)
{
    if (refresh.contains(QLatin1String("RefreshPanelControls"))) {
        // The form's shape changes: it is laid out again once the edit that asked has ended.
        QTimer::singleShot(0, this, [this] {
            if (RefreshPanel) {
                RefreshPanel();
            } else {
                LoadData(m_version);
                RefreshControls();
            }
        });
        return;
    }
    // Effects that are rules of the form rather than texts to show again.
    if (refresh.contains(QLatin1String("SetZoneColumnEnabling"))) ::SetZoneColumnEnabling(m_maps, State);
    applyVisibility();
    applyEnabling();
    applyCells();
    applyLabels();
    if (refresh.contains(QLatin1String("Commun.SelectCell")))
        if (TParamGrid* commun = GridNamed(QStringLiteral("Commun")); commun && (commun->Col() == 2 || commun->Col() == 3))
            selectField(commun, commun->Col(), commun->Row());
    if (refresh.isEmpty()) return;
    static const QSet<QString> rules{QStringLiteral("SetZoneColumnEnabling"), QStringLiteral("Commun.SelectCell"),
                                     QStringLiteral("RegistrationMarks")};
    QSet<QObject*> done;
    for (const QString& name : refresh) {
        bool known = rules.contains(name);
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
    // Refreshing a grid puts back its plain fixed texts, so the marks are shown again afterwards.
    if (refresh.contains(QLatin1String("RegistrationMarks")))
        RefreshRegisteredDevices();
    else if (std::any_of(done.cbegin(), done.cend(), [](const QObject* o) { return isRegistrationGrid(o->objectName()); }))
        showRegistrationMarks();
}

// In the wireless zone grid a cell after one that shows "N/A" has nothing to set.
void TpanWLess_10::disableAfterNotApplicable(TParamGrid* grid)
{
    if (State.Loading) return;
    static const QString notApplicable = QStringLiteral("N/A");
    QSet<std::pair<int, int>> now;
    for (int row = 1; row < grid->RowCount(); ++row) {
        bool after = false;
        for (int col = 1; col < grid->ColCount(); ++col) {
            if (after) now.insert({col, row});
            after = after || grid->Cell(col, row) == notApplicable;
        }
    }
    // Only the cells this rule disabled are enabled again; other rules' decisions stay.
    for (const auto& [col, row] : m_notApplicableCells)
        if (!now.contains({col, row})) grid->CellSetEnabled(col, row, false, true);
    for (const auto& [col, row] : now) grid->CellSetEnabled(col, row, false, false);
    m_notApplicableCells = now;
    grid->viewport()->update();
}

// Cell enabling decided since the last time it was shown.
void TpanWLess_10::applyCells()
{
    if (m_cellsShown > State.cellEnabled.size()) m_cellsShown = 0;  // a load started the list again
    for (; m_cellsShown < State.cellEnabled.size(); ++m_cellsShown) {
        const auto& [cell, on] = State.cellEnabled[m_cellsShown];
        if (TParamGrid* grid = GridNamed(cell.grid)) grid->CellSetEnabled(cell.col, cell.row, true, on);
        else unknownEffect(cell.grid);
    }
}

// A rule named an effect the form does not carry out: a fault of the form, kept for the tests
// and reported.
void TpanWLess_10::unknownEffect(const QString& name)
{
    if (m_unknownEffects.contains(name)) return;
    m_unknownEffects << name;
    qWarning("panWLess_10: unknown effect %s", qPrintable(name));
}

void TpanWLess_10::languageChanged(const QString& box)
{
    const WLe10LanguageChange change = ApplyLanguage(box, m_data, m_maps, State);
    m_languageClass = change.languageClass;
    for (const QString& name : change.hintBoxes)
        if (TParEdit* hinted = Box(name)) hinted->UpdateHint();
    if (TParEdit* mirror = Box(change.mirrorBox)) mirror->SetText();
    for (const QString& name : change.refreshGrids)
        if (TParamGrid* grid = GridNamed(name)) grid->SetText();
    for (const QString& name : change.refreshBoxes)
        if (TParEdit* refreshed = Box(name)) refreshed->SetText();
}

void TpanWLess_10::buildModuleGrid()
{
    auto* group = new QGroupBox(QStringLiteral("Module Versions"));
    group->setObjectName(QStringLiteral("ModuleVersionsGrp"));
    auto* layout = new QVBoxLayout(group);
    m_modules = new QTableWidget(group);
    m_modules->setObjectName(QStringLiteral("HWDevSignatures"));
    m_modules->setAccessibleName(group->title());
    m_modules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modules->verticalHeader()->hide();
    m_modules->setColumnCount(9);
    layout->addWidget(m_modules, 0, Qt::AlignLeft);
    GeneralLayout->addWidget(group, 0, Qt::AlignLeft);
    m_controls.insert(group->objectName(), group);
}

void TpanWLess_10::ShowDeviceSignatures()
{
    QByteArray names;
    if (m_data.Names->hasBuffer())
        names = QByteArray(reinterpret_cast<const char*>(m_data.Names->Buffer()), m_data.Names->bufferSize());
    const ModuleVersionTable table = ModuleVersions(names, m_data.PanelType);
    m_modules->setHorizontalHeaderLabels(table.titles);
    m_modules->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r) {
        const ModuleVersionRow& row = table.rows[size_t(r)];
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(row.cells[c]);
            if (c == 1 && !row.hint.isEmpty()) item->setToolTip(row.hint);
            m_modules->setItem(r, c, item);
        }
    }
    m_modules->setToolTip(table.gridHint);
    m_modules->resizeColumnsToContents();
    // As tall and wide as its rows and columns: the page scrolls, the grid does not.
    int width = 2 * m_modules->frameWidth(), height = 2 * m_modules->frameWidth() + m_modules->horizontalHeader()->sizeHint().height();
    for (int c = 0; c < m_modules->columnCount(); ++c) width += m_modules->columnWidth(c);
    for (int r = 0; r < m_modules->rowCount(); ++r) height += m_modules->rowHeight(r);
    m_modules->setFixedSize(width, height);
    m_modules->parentWidget()->setVisible(!table.rows.empty());
    if (ModuleVersionsShown) ModuleVersionsShown(table);
}

void TpanWLess_10::applyState()
{
    bindBoxes();
    shapeGrids();
    applyVisibility();
    applyEnabling();
    m_cellsShown = 0;
    applyCells();
    applyLabels();
    for (auto it = State.readOnly.cbegin(); it != State.readOnly.cend(); ++it)
        if (TParEdit* box = Box(it.key())) box->setReadOnly(it.value());
}

void TpanWLess_10::applyEnabling()
{
    for (auto it = State.enabled.cbegin(); it != State.enabled.cend(); ++it) {
        QWidget* control = Control(it.key());
        if (auto* box = qobject_cast<TParEdit*>(control))
            box->SetEnabled(it.value());
        else if (control)
            control->setEnabled(it.value());
    }
}

// Texts that loading gives labels and group captions; a box's name stands for its label.
void TpanWLess_10::applyLabels()
{
    for (auto it = State.labelText.cbegin(); it != State.labelText.cend(); ++it) {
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
        if (auto* label = qobject_cast<QLabel*>(control)) label->setText(it.value());
        if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(it.value());
    }
}

void TpanWLess_10::bindBoxes()
{
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParEdit* box = Box(it.key());
        if (!box) continue;
        TParameter* row = m_maps.wle10->Param(State.boundTo.value(it.key(), it.value()));
        box->Parameter = row;
        box->Loaded();  // limits, lists and hints follow what loading set on the row
    }
}

void TpanWLess_10::shapeGrids()
{
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParamGrid* grid = GridNamed(it.key());
        if (!grid) continue;
        if (State.fixedColText.contains(it.key())) {
            QStringList texts = State.fixedColText.value(it.key());
            for (int r = 0; r < texts.size(); ++r)  // an empty line keeps the heading or the number
                if (texts[r].isEmpty()) texts[r] = r == 0 ? ParEditMsg(PemNumberHeading) : QString::number(r);
            grid->FixedColText = texts;
        }
        if (State.readOnlyCol.contains(it.key())) grid->ReadOnlyCol = State.readOnlyCol.value(it.key());
        grid->Loaded();
    }
}

void TpanWLess_10::showPage(const QString& caption, bool on)
{
    QWidget* page = m_pages.value(caption);
    const int index = page ? Panes->indexOf(page) : -1;
    if (index > 0 && !(m_accessLevel == 4 && on)) ShowPage(index, on);
}

void TpanWLess_10::applyVisibility()
{
    applyControlVisibility();
    for (auto it = m_groupShapes.cbegin(); it != m_groupShapes.cend(); ++it) stackGroup(it.key());
}

void TpanWLess_10::applyControlVisibility()
{
    for (auto it = State.visible.cbegin(); it != State.visible.cend(); ++it) {
        const QString& name = it.key();
        const bool on = it.value();
        if (m_pages.contains(name)) {
            showPage(name, on);
            continue;
        }
        QWidget* control = Control(name);
        if (!control) continue;
        // A field shows or hides with its label and, when it leads its line, the whole line.
        if (QWidget* line = Control(name + QStringLiteral("Line"))) line->setVisible(on);
        if (QWidget* label = Control(name + QStringLiteral("Lbl"))) label->setVisible(on);
        control->setVisible(on);
    }
}

void TpanWLess_10::RefreshControls()
{
    for (TParEdit* box : m_boxes)
        if (box->Parameter) box->SetText();
    for (TParamGrid* grid : m_grids)
        if (grid->Parameter) grid->SetText();
    AfterRefresh();
}

void TpanWLess_10::AfterLoad()
{
    AfterLoadWLe10(m_maps, m_data, State);
    applyVisibility();
    applyEnabling();
    applyCells();
    applyLabels();
    // The first enabled row of the zone-expander PGM grid is the current one.
    if (TParamGrid* pgm = GridNamed(QStringLiteral("ZE_PGM")))
        if (const int row = FirstZonePgmRow(rulesContext()); row > 0 && pgm->RowCount() > row) pgm->MoveTo(1, row);
    if (TParamGrid* wireless = GridNamed(QStringLiteral("ZonesWLGrd"))) disableAfterNotApplicable(wireless);
    for (TParamGrid* grid : m_grids) moveOffDisabledCell(grid);
    // Column widths follow a change of a grid's columns; a refresh of the same shape keeps them.
    for (auto it = m_designRow.cbegin(); it != m_designRow.cend(); ++it) {
        TParamGrid* grid = GridNamed(it.key());
        if (!grid) continue;
        QStringList shape = grid->FixedColText;
        for (const TParameter* column : grid->ColParams) shape << (column ? column->objectName() : QString());
        if (m_fittedShape.value(it.key()) == shape) continue;
        m_fittedShape.insert(it.key(), shape);
        fitGrid(grid);
    }
    RefreshRegisteredDevices();
}

// A load may disable the current cell of a grid (the first module row of a 2WRF panel): the
// first enabled row of its column becomes the current one, so the editor never opens on it.
void TpanWLess_10::moveOffDisabledCell(TParamGrid* grid)
{
    if (grid->IsCellEnabled(grid->Col(), grid->Row())) return;
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->IsCellEnabled(grid->Col(), row)) {
            grid->MoveTo(grid->Col(), row);
            return;
        }
}

void TpanWLess_10::RefreshRegisteredDevices()
{
    const WLe10Context ctx = rulesContext();
    m_registrationMarks = RegistrationMarks(ctx, RegistrationChangedRanges(ctx));
    m_peripheralLines = ::PeripheralSerialLines(ctx, m_registrationMarks);
    showRegistrationMarks();
}

void TpanWLess_10::showRegistrationMarks()
{
    for (TParamGrid* grid : m_grids) {
        if (!isRegistrationGrid(grid->objectName())) continue;
        const QList<int> marked = m_registrationMarks.value(grid->objectName());
        QStringList texts;
        for (int row = 1; row < grid->RowCount(); ++row)
            texts << unmarked(grid->Cell(0, row)) + (marked.contains(row) ? kRegistrationMark : QString());
        grid->SetColumnTexts(0, texts);
    }
    if (QWidget* button = Control(QStringLiteral("DNloadRN")))
        button->setEnabled(State.IsVisible(QStringLiteral("DNloadRN")) && !m_registrationMarks.isEmpty() &&
                           LogUploadAllowed && LogUploadAllowed());
}

bool TpanWLess_10::RegisteredDeviceChanges() const
{
    const QWidget* button = Control(QStringLiteral("DNloadRN"));
    return button && State.IsVisible(QStringLiteral("DNloadRN")) && button->isEnabled();
}

// Columns as wide as their widest text, and never narrower than their design width. The grid
// fills its width by scaling its columns, so it is fitted while wide and then made as wide as
// its columns need.
void TpanWLess_10::fitGrid(TParamGrid* grid)
{
    grid->setMinimumWidth(0);
    grid->setMaximumWidth(QWIDGETSIZE_MAX);
    grid->resize(4000, grid->height());
    const int fitted = grid->FitColumnWidths();
    grid->setFixedWidth(fitted);
    grid->AdjCellArea(false);
    // Design widths, and room for a text column's longest entry even while it is empty.
    const QList<int>& widths = WLe10ColumnWidths(grid->objectName());
    const double scale = DpiScale(grid);
    const int pad = ScaledPx(12, scale);
    int extra = 0;
    for (int c = 0; c < grid->ColCount(); ++c) {
        int wanted = c < int(widths.size()) ? ScaledPx(widths[c], scale) : 0;
        if (c == 0 && isRegistrationGrid(grid->objectName()))  // room for the mark of a waiting slot
            for (int row = 1; row < grid->RowCount(); ++row)
                wanted = std::max(wanted, grid->verticalHeader()->fontMetrics().horizontalAdvance(
                                              unmarked(grid->Cell(0, row)) + kRegistrationMark) + pad);
        const TParameter* column = c > 0 && c <= int(grid->ColParams.size()) ? grid->ColParams[size_t(c - 1)] : nullptr;
        if (column && column->DataType == dtString && column->GetLookUpList().isEmpty() && column->MaxLength > 0)
            wanted = std::max(wanted, grid->fontMetrics().averageCharWidth() * std::min(column->MaxLength, 16) + pad);
        const int now = c == 0 ? grid->verticalHeader()->width() : grid->columnWidth(c - 1);
        if (now >= wanted) continue;
        extra += wanted - now;
        if (c == 0)
            grid->verticalHeader()->setFixedWidth(wanted);
        else
            grid->setColumnWidth(c - 1, wanted);
    }
    if (extra == 0) return;
    grid->setFixedWidth(fitted + extra);
    grid->AdjCellArea(false);
}

void RegisterWLess10Form(DynFormService& forms, const ParamMapSet& maps, TData1& data)
{
    forms.registerForm(QStringLiteral("panWLess_10"), [maps, &data] { return new TpanWLess_10(maps, data); });
}
