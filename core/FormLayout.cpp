/*
 * Turns the line-based layout table into pages, groups and items, and holds the two built-in
 * layouts read from Qt resources. Each non-blank line not starting with '#' is split at '|' into
 * trimmed cells, the first naming its kind. "page" and "group" open a new container; every other
 * line adds an item to the last group of the last page, so the table must be written in nesting
 * order. A structural fault throws std::runtime_error with the 1-based line number, and Controls
 * flattens a parsed layout for callers that need only bound controls.
 */
#include "core/FormLayout.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace {

[[noreturn]] void fail(int line, const QString& what)
{
    throw std::runtime_error(QStringLiteral("layout line %1: %2").arg(line).arg(what).toStdString());
}

FormLayoutItem::Kind itemKind(const QString& word, int line)
{
    if (word == QLatin1String("field")) return FormLayoutItem::Field;
    if (word == QLatin1String("pair")) return FormLayoutItem::Pair;
    if (word == QLatin1String("grid")) return FormLayoutItem::Grid;
    if (word == QLatin1String("label")) return FormLayoutItem::Label;
    if (word == QLatin1String("hidden")) return FormLayoutItem::Hidden;
    if (word == QLatin1String("button")) return FormLayoutItem::Button;
    // fail never returns, so an unknown word needs no fallback value here.
    fail(line, QStringLiteral("unknown kind \"%1\"").arg(word));
}

int positiveNumber(const QString& cell, int line)
{
    bool ok = false;
    const int n = cell.toInt(&ok);
    // Text that is not a number, and zero or a negative count, are all rejected.
    if (!ok || n < 1) fail(line, QStringLiteral("\"%1\" is not a column count").arg(cell));
    return n;
}

} // namespace

FormLayout FormLayout::Parse(const QString& text)
{
    FormLayout layout;
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        QStringList cells = line.split(u'|');
        for (QString& cell : cells) cell = cell.trimmed();
        const QString& kind = cells[0];
        // Cells past the end of the line read as empty, so short lines parse and only the cells
        // each kind requires are checked afterwards.
        auto cell = [&](int k) { return k < cells.size() ? cells[k] : QString(); };
        if (kind == QLatin1String("page")) {
            // A page line is page|caption|columns.
            layout.pages.push_back({cell(1), positiveNumber(cell(2), n + 1), {}});
            continue;
        }
        if (layout.pages.empty()) fail(n + 1, QStringLiteral("a control before the first page"));
        auto& groups = layout.pages.back().groups;
        if (kind == QLatin1String("group")) {
            // A group line is group|name|caption|columns|wide; only the exact word "wide" in the
            // fifth cell sets wide.
            groups.push_back({cell(1), cell(2), positiveNumber(cell(3), n + 1), cell(4) == QLatin1String("wide"), {}});
            continue;
        }
        if (groups.empty()) fail(n + 1, QStringLiteral("a control outside a group"));
        FormLayoutItem item;
        item.kind = itemKind(kind, n + 1);
        item.name = cell(1);
        // A label keeps its text in cell 2. Every other kind takes its row from cell 2 and its
        // caption from cell 3, a grid also takes its heading from cell 4, and each of them must
        // name a row.
        if (item.kind == FormLayoutItem::Label) {
            item.caption = cell(2);
        } else {
            item.row = cell(2);
            item.caption = cell(3);
            if (item.kind == FormLayoutItem::Grid) item.heading = cell(4);
            if (item.row.isEmpty()) fail(n + 1, QStringLiteral("%1 names no map row").arg(item.name));
        }
        if (item.name.isEmpty()) fail(n + 1, QStringLiteral("a control without a name"));
        // A pair or button continues the line of the item before it, so it needs an earlier item
        // in the same group that is not a grid.
        const bool onLine = item.kind == FormLayoutItem::Pair || item.kind == FormLayoutItem::Button;
        if (onLine &&
            (groups.back().items.empty() || groups.back().items.back().kind == FormLayoutItem::Grid))
            fail(n + 1, QStringLiteral("%1 without a field before it").arg(item.kind == FormLayoutItem::Pair ? "a pair" : "a button"));
        groups.back().items.push_back(item);
    }
    return layout;
}

const FormLayout& FormLayout::WLe10()
{
    // The function-local static parses the resource once, on the first call; if loading throws,
    // the static stays uninitialised and the next call tries again.
    static const FormLayout layout = [] {
        QFile file(QStringLiteral(":/layouts/panWLess_10.layout"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the layout of the type 10/15 form is missing");
        return Parse(QString::fromUtf8(file.readAll()));
    }();
    return layout;
}

const FormLayout& FormLayout::WLe6()
{
    static const FormLayout layout = [] {
        QFile file(QStringLiteral(":/layouts/panWLess_6.layout"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the layout of the type 6/11 form is missing");
        return Parse(QString::fromUtf8(file.readAll()));
    }();
    return layout;
}

std::vector<const FormLayoutItem*> FormLayout::Controls() const
{
    std::vector<const FormLayoutItem*> controls;
    for (const FormLayoutPage& page : pages)
        for (const FormLayoutGroup& group : page.groups)
            for (const FormLayoutItem& item : group.items)
                if (item.kind != FormLayoutItem::Label && item.kind != FormLayoutItem::Button) controls.push_back(&item);
    return controls;
}
