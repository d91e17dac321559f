#include "core/ReportWalk.h"

#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/FormLayout.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Rules.h"
#include "core/WLe10State.h"
#include "core/WLe6Rules.h"
#include "core/WLe6State.h"
#include "core/WLeSharedRules.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QHash>
#include <QScopedValueRollback>
#include <memory>

namespace {

const QString kIndent = QStringLiteral("    ");

// The text a box shows before any display rule: check boxes read "Checked" or "Unchecked".
QString storedText(TParameter& param, int item)
{
    if (!param.DataInfo || !param.DataInfo->hasBuffer()) return {};
    if (param.DataType == dtCheckBox)
        return param.GetIntValue(item) == 1 ? QStringLiteral("Checked") : QStringLiteral("Unchecked");
    QString text;
    param.UpdValues(text, item, 'R');
    return text;
}

QString numberedRow(int row) { return row == 0 ? DefaultParEditMsgs().value(PemNumberHeading) : QString::number(row); }

QString ownName(const TParameter& param)
{
    return param.ParamName.isEmpty() ? param.objectName() : param.ParamName;
}

// The captions a layout gives its boxes (the text before the line), by box name.
QHash<QString, QString> captionsOf(const FormLayout& layout)
{
    QHash<QString, QString> c;
    for (const FormLayoutPage& page : layout.pages)
        for (const FormLayoutGroup& group : page.groups)
            for (const FormLayoutItem& item : group.items)
                if (!item.caption.isEmpty() && !item.caption.startsWith(u'~'))
                    c.insert(item.name, item.caption.section(QStringLiteral(" > "), 0, 0));
    return c;
}

// The headings a layout gives its grids' row-number columns, by grid name.
QHash<QString, QString> gridHeadingsOf(const FormLayout& layout)
{
    QHash<QString, QString> h;
    for (const FormLayoutPage& page : layout.pages)
        for (const FormLayoutGroup& group : page.groups)
            for (const FormLayoutItem& item : group.items)
                if (!item.heading.isEmpty()) h.insert(item.name, item.heading);
    return h;
}

// A grid's row heading as the form shows it: what loading put in its fixed column, else the
// layout's heading over the rows ("Keyfob") and the row number beside them.
QString rowHeadingOf(const WLe10State& state, const QHash<QString, QString>& headings, const FormField& field, int row)
{
    const QString fixed = state.fixedColText.value(field.control).value(row);
    if (!fixed.isEmpty()) return fixed;
    return row == 0 ? headings.value(field.control, numberedRow(0)) : numberedRow(row);
}

// The captions the type 10/15 layout gives its boxes (the text before the line), by box name.
const QHash<QString, QString>& layoutCaptions()
{
    static const QHash<QString, QString> captions = captionsOf(FormLayout::WLe10());
    return captions;
}

// The boxes of the tone group's time-out lines: a field captioned "name > outdoor caption" followed
// by the line's other box, captioned with its column. Other boxes of the group (the tone output
// and the speaker volume) are not lines.
QHash<QString, ReportForm::LineBox> timeoutLinesOf(const FormLayout& layout, const QString& groupName)
{
    QHash<QString, ReportForm::LineBox> lines;
    for (const FormLayoutPage& page : layout.pages)
        for (const FormLayoutGroup& group : page.groups) {
            if (group.name != groupName) continue;
            QString lineBox;
            for (const FormLayoutItem& item : group.items) {
                const qsizetype mark = item.caption.indexOf(QStringLiteral(" > "));
                if (item.kind == FormLayoutItem::Field && mark > 0) {
                    lineBox = item.name;
                    lines.insert(item.name, {QString(), item.caption.mid(mark + 3).trimmed()});
                } else if (item.kind == FormLayoutItem::Pair && !lineBox.isEmpty()) {
                    lines.insert(item.name, {lineBox, item.caption.startsWith(u'~') ? item.caption.mid(1) : item.caption});
                    lineBox.clear();
                } else {
                    lineBox.clear();
                }
            }
        }
    return lines;
}

ReportForm wle10Form(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    static const QHash<QString, ReportForm::LineBox> timeoutLines = timeoutLinesOf(FormLayout::WLe10(), QStringLiteral("TonesGrp"));
    ReportForm form;
    form.timeoutLines = timeoutLines;
    form.walk = WLe10FieldWalk(*maps.wle10, state);
    const int languageClass = LanguageClass(data, maps, state);
    form.valueText = [&maps, &data, &state, languageClass](TParameter& param, int item) {
        const QString stored = storedText(param, item);
        if (param.DataType == dtCheckBox) return stored;
        WLe10Context ctx{maps, data, state};
        ctx.languageClass = languageClass;
        const QScopedValueRollback showing(state.Loading, false);  // showing writes nothing
        return DisplayText(ctx, param.objectName(), item, stored);
    };
    form.caption = [&state](const FormField& field) {
        if (const QString loaded = state.labelText.value(field.control); !loaded.isEmpty()) return loaded;
        if (const QString own = layoutCaptions().value(field.control); !own.isEmpty()) return own;
        return field.parameters.isEmpty() ? field.control : ownName(*field.parameters.first());
    };
    static const QHash<QString, QString> headings = gridHeadingsOf(FormLayout::WLe10());
    form.rowHeading = [&state](const FormField& field, int row) { return rowHeadingOf(state, headings, field, row); };
    form.columnHeading = [&state](const FormField& field, int column) {
        const TParameter* param = field.parameters.value(column - 1);
        if (!param) return QString();
        const QString loaded = state.labelText.value(field.control + u'.' + param->objectName());
        return loaded.isEmpty() ? param->ParamName : loaded;
    };
    form.deriveTemp = [&state](TData1& d) { SpreadDerived(d, state); };
    return form;
}

// The type 6/11 form laid out as `state` says: its fields show what the form's display rules make
// of their stored texts.
ReportForm wle6Form(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    static const QHash<QString, QString> captions = captionsOf(FormLayout::WLe6());
    // The beeps group holds the same time-out lines as the type 10/15 form's tone group.
    static const QHash<QString, ReportForm::LineBox> timeoutLines = timeoutLinesOf(FormLayout::WLe6(), QStringLiteral("BeepsGrp"));
    ReportForm form;
    form.timeoutLines = timeoutLines;
    form.walk = LayoutFieldWalk(FormLayout::WLe6(), *maps.wless, state);
    // The rules read the form's state as loading left it, taken once for the whole report.
    auto shown = std::make_shared<WLe6State>();
    static_cast<WLe10State&>(*shown) = state;
    shown->Loading = false;
    form.valueText = [&maps, &data, shown](TParameter& param, int item) {
        const QString stored = storedText(param, item);
        if (param.DataType == dtCheckBox) return stored;
        return DisplayText(WLe6Context{maps, data, *shown}, param.objectName(), item, stored);
    };
    form.caption = [&state](const FormField& field) {
        if (const QString loaded = state.labelText.value(field.control); !loaded.isEmpty()) return loaded;
        if (const QString own = captions.value(field.control); !own.isEmpty()) return own;
        return field.parameters.isEmpty() ? field.control : ownName(*field.parameters.first());
    };
    static const QHash<QString, QString> headings = gridHeadingsOf(FormLayout::WLe6());
    form.rowHeading = [&state](const FormField& field, int row) { return rowHeadingOf(state, headings, field, row); };
    form.columnHeading = [](const FormField& field, int column) {
        const TParameter* param = field.parameters.value(column - 1);
        return param ? param->ParamName : QString();
    };
    form.deriveTemp = WLe6DeriveStep();
    return form;
}

ReportForm paramListForm(const ParamMapSet& maps, TData1& data)
{
    ReportForm form;
    form.walk = ParamListFieldWalk(maps.forType(data.PanelType), *data.ParData);
    form.valueText = storedText;
    form.caption = [](const FormField& field) {
        return field.parameters.isEmpty() ? field.control : ownName(*field.parameters.first());
    };
    form.rowHeading = [](const FormField&, int row) { return numberedRow(row); };
    form.columnHeading = [](const FormField& field, int column) {
        const TParameter* param = field.parameters.value(column - 1);
        return param ? param->ParamName : QString();
    };
    return form;
}

// The item name of a box: the parameter's own name, or its label when it has several items.
QString ownItem(const ReportForm& form, const FormField& field)
{
    const TParameter* param = field.parameters.first();
    return param->ItemCount > 1 || param->ParamName.isEmpty() ? form.caption(field) : param->ParamName;
}

// The item name of a box in the report: a time-out line's boxes are told apart by their column,
// the second one named after the line ("Exit Outdoor", "Exit Indoor").
QString boxItem(const ReportForm& form, const FormField& field)
{
    const auto line = form.timeoutLines.constFind(field.control);
    if (line == form.timeoutLines.cend()) return ownItem(form, field);
    QString name;
    if (line->namedBy.isEmpty()) {
        name = ownItem(form, field);
    } else {
        const auto named = std::find_if(form.walk.cbegin(), form.walk.cend(),
                                        [&](const FormField& f) { return f.control == line->namedBy; });
        if (named == form.walk.cend() || named->parameters.isEmpty()) return ownItem(form, field);
        name = ownItem(form, *named);
    }
    return line->suffix.isEmpty() ? name : name + u' ' + line->suffix;
}

// The rows of a grid column that hold items.
int rowsOf(const FormField& field, const TParameter& param)
{
    return std::min(field.rows, std::max(1, int(param.ItemCount)));
}

// One value of the comparison walk, before the two sides are read.
struct CompareCell {
    const FormField* field;
    TParameter* param;
    int item;
    QString name;
};

QList<CompareCell> compareCells(const ReportForm& form)
{
    QList<CompareCell> cells;
    for (const FormField& field : form.walk) {
        if (field.parameters.isEmpty()) continue;
        if (!field.grid) {
            cells << CompareCell{&field, field.parameters.first(), 1, boxItem(form, field)};
            continue;
        }
        const bool firstColumnOnly = RegistrationNumberGrids().contains(field.control);
        const QString corner = form.rowHeading(field, 0);
        for (int row = 1; row <= field.rows; ++row)
            for (int column = 1; column <= (firstColumnOnly ? 1 : field.parameters.size()); ++column) {
                TParameter* param = field.parameters[column - 1];
                if (row > rowsOf(field, *param)) continue;
                cells << CompareCell{&field, param, row + GridColumnItemShift(*field.parameters.first(), *param),
                                     corner + u' ' + form.rowHeading(field, row) + QStringLiteral(" - ") +
                                         form.columnHeading(field, column)};
            }
    }
    return cells;
}

} // namespace

const QStringList& RegistrationNumberGrids()
{
    static const QStringList grids{QStringLiteral("ZoneNum"), QStringLiteral("KFobRN"), QStringLiteral("KPadRN")};
    return grids;
}

ReportForm HostedReportForm(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    if (data.PanelType == ptWLe10 || data.PanelType == ptWLe15) return wle10Form(maps, data, state);
    if (data.PanelType == ptWLess6 || data.PanelType == ptWLess11) return wle6Form(maps, data, state);
    return paramListForm(maps, data);
}

QList<ReportLine> ParameterListLines(const ReportForm& form)
{
    QList<ReportLine> lines;
    QString lastGroup;
    for (const FormField& field : form.walk) {
        if (field.parameters.isEmpty()) continue;
        if (!field.group.isEmpty() && field.group != lastGroup) {
            lines << ReportLine{field.group, {}, {}, true};
            lastGroup = field.group;
        }
        const QString indent = field.group.isEmpty() ? QString() : kIndent;
        if (!field.grid) {
            const bool marked = form.marks && form.marks->boxes.contains(field.control);
            lines << ReportLine{indent + boxItem(form, field), form.valueText(*field.parameters.first(), 1), {}, false, marked};
            continue;
        }
        const QSet<std::pair<int, int>> markedCells = form.marks ? form.marks->cells.value(field.control) : QSet<std::pair<int, int>>{};
        const QString corner = form.rowHeading(field, 0);
        for (int row = 1; row <= field.rows; ++row) {
            lines << ReportLine{indent + corner + u' ' + form.rowHeading(field, row)};
            for (int column = 1; column <= field.parameters.size(); ++column) {
                TParameter* param = field.parameters[column - 1];
                if (row > rowsOf(field, *param)) continue;
                lines << ReportLine{indent + form.columnHeading(field, column),
                                    form.valueText(*param, row + GridColumnItemShift(*field.parameters.first(), *param)),
                                    {}, false, markedCells.contains({column, row})};
            }
        }
    }
    return lines;
}

QList<ReportLine> ComparisonLines(const ReportForm& form, TData1& data, const QByteArray& otherImage,
                                  CompareScope scope)
{
    const QList<CompareCell> cells = compareCells(form);
    QStringList current;
    current.reserve(cells.size());
    for (const CompareCell& cell : cells) current << form.valueText(*cell.param, cell.item);

    // (B): the other image in ParData's place, Temp holding what the form derives from it.
    QStringList other;
    other.reserve(cells.size());
    QByteArray image = otherImage;
    image.resize(data.ParData->bufferSize(), '\0');
    QByteArray scratch(data.Temp->bufferSize(), '\0');
    {
        const ImageBufferSwap parData(*data.ParData, image, data.ParData->hasBuffer());
        const ImageBufferSwap temp(*data.Temp, scratch, data.Temp->hasBuffer() && bool(form.deriveTemp));
        if (form.deriveTemp && data.Temp->hasBuffer()) form.deriveTemp(data);
        for (const CompareCell& cell : cells) other << form.valueText(*cell.param, cell.item);
    }

    QList<ReportLine> lines;
    QString lastGroup;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        if (scope == CompareScope::OnlyDifferences && current[k].trimmed() == other[k].trimmed()) continue;
        const QString& group = cells[k].field->group;
        if (group.isEmpty()) {
            lines << ReportLine{cells[k].name, current[k], other[k]};
            continue;
        }
        if (group != lastGroup) lines << ReportLine{group, {}, {}, true};
        lastGroup = group;
        lines << ReportLine{kIndent + cells[k].name, current[k], other[k]};
    }
    return lines;
}

bool ImagesDifferForReport(const QByteArray& a, const QByteArray& b, const QStringList& holes, CompareScope scope)
{
    // The holes as ascending pairs; a line that is not "a-b" takes no part.
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (const QString& line : holes) {
        bool okFirst = false, okLast = false;
        const qsizetype first = line.section(u'-', 0, 0).trimmed().toLongLong(&okFirst);
        const qsizetype last = line.section(u'-', 1, 1).trimmed().toLongLong(&okLast);
        if (okFirst && okLast) ranges.append({first, last});
    }
    const qsizetype length = std::max(a.size(), b.size());
    qsizetype next = 0;  // the cursor on the hole lines
    for (qsizetype j = 0; j < length; ++j) {
        const bool differs = j >= a.size() || j >= b.size() || a[j] != b[j];
        if (scope != CompareScope::AllData && !differs) continue;
        while (next < ranges.size() && ranges[next].second < j) ++next;  // holes already behind
        if (next >= ranges.size() || j < ranges[next].first) return true;
        j = ranges[next].second;  // the loop goes on after the hole
        ++next;
    }
    return false;
}

bool ComparisonIdentitiesEqual(const ParamMapSet& maps, const TData1& current, const TData1& other)
{
    if (current.PanelType != ptWLe10 && current.PanelType != ptWLe15) return true;
    const TParameter* language = maps.wle10->Param(QStringLiteral("SyLangNew"));
    const TParameter* defaults = maps.wle10->Param(QStringLiteral("FaCurDefault"));
    if (!language || !defaults) return true;
    // The identity bytes of one data set, or nothing when they lie outside its images.
    const auto pair = [&](const TData1& data) -> std::optional<std::pair<uint8_t, uint8_t>> {
        const TDataInfo& image = *data.ParData;
        const TDataInfo& names = *data.Names;
        if (!image.hasBuffer() || !names.hasBuffer()) return std::nullopt;
        if (language->Address >= image.bufferSize() || defaults->Address >= image.bufferSize()) return std::nullopt;
        const int lang = 517 + image.Buffer()[language->Address];
        const int set = 520 + image.Buffer()[defaults->Address];
        if (lang >= names.bufferSize() || set >= names.bufferSize()) return std::nullopt;
        return std::pair{names.Buffer()[lang], names.Buffer()[set]};
    };
    const auto a = pair(current), b = pair(other);
    return !a || !b || *a == *b;
}
