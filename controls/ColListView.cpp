/*
 * A tree widget serves as a flat list sorted by header clicks. Each FieldNames entry reads
 * source=kind: the kind decides how a column's text is shown (first line, compact date-time, time)
 * and how it sorts, and ColListItem routes Qt's row sorting through CompareTexts. TColListViewTxt
 * turns each top-level node of TreeView into a row, takes the column texts from the node's
 * children, keeps the node pointer in the row, and mirrors the current row back onto TreeView.
 */
#include "controls/ColListView.h"

#include "controls/HintWin.h"
#include "params/Convert.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTextStream>

namespace {

// A row that sorts by the kind of the column its view sorts by.
class ColListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // sortItems compares rows with this operator, so the sort column's text is compared by that
    // column's kind. A row outside a view falls back to plain string comparison.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        auto* view = static_cast<TColListView*>(treeWidget());
        const int column = view ? view->sortColumn() : 0;
        const int kind = view ? view->ColumnKindAt(column) : 0;
        const int c = view ? view->CompareTexts(text(column), other.text(column), kind)
                           : QString::compare(text(column), other.text(column));
        return c < 0;
    }
};

// A stamp is a packed file date-time (date in the high word, time in the low word) or an ISO text.
QDateTime stampToDateTime(const QString& text)
{
    // From the top bits down: year since 1980 (7 bits), month (4), day (5), hour (5), minute (6)
    // and halved seconds (5), so a low field of 10 means 20 seconds. A number that is no valid
    // stamp, such as 0 with month 0, gives an invalid QDateTime, and callers then show the raw
    // text.
    int packed = 0;
    if (TryStrToInt(text, packed)) {
        const uint32_t v = uint32_t(packed);
        const QDate date(int(v >> 25) + 1980, int(v >> 21) & 15, int(v >> 16) & 31);
        const QTime time(int(v >> 11) & 31, int(v >> 5) & 63, int(v & 31) * 2);
        return QDateTime(date, time);
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

}  // namespace

TColListView::TColListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own sorting stays off; rows are sorted only through header clicks and sortRows.
    setSortingEnabled(false);
    setMouseTracking(true);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByHeader(column); });
}

void TColListView::SetSorting(bool on)
{
    m_sorting = on;
    // Switching sorting off forgets the sort column, so sortRows does nothing until a header is
    // clicked again.
    if (!on) m_sortColumn = -1;
    header()->setSectionsClickable(on);
}

QTreeWidgetItem* TColListView::AddRow(const QStringList& texts, quintptr data, int image)
{
    // A row must fill every column exactly; a mismatched list adds nothing and returns nullptr.
    if (texts.size() != columnCount()) return nullptr;
    auto* item = new ColListItem(this, texts);
    item->setData(0, DataRole, QVariant::fromValue(data));
    item->setData(0, ImageRole, image);
    return item;
}

void TColListView::RememberCaptions()
{
    m_captions.clear();
    for (int c = 0; c < columnCount(); ++c) m_captions << headerItem()->text(c);
}

void TColListView::SetColCap(const QStringList& captions)
{
    if (captions.size() != columnCount()) return;
    m_captions = captions;
    UpdColCap();
}

void TColListView::UpdColCap()
{
    for (int c = 0; c < columnCount() && c < m_captions.size(); ++c) headerItem()->setText(c, m_captions[c]);
}

int TColListView::ColumnKindAt(int column) const
{
    if (column < 0 || column >= FieldNames.size()) return 0;
    const QString& line = FieldNames[column];
    // The kind is the number after '='. With no '=', indexOf gives -1 and the whole entry is
    // parsed. A column without an entry is kind 0.
    return StrToIntDef(QStringView(line).mid(line.indexOf(u'=') + 1), 0);
}

QString TColListView::CompactDateTimeFormat(bool seconds)
{
    // The short date pattern with single-letter day and month, only letters and separators.
    static const QString date = [] {
        QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
        pattern.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
        QString out;
        for (qsizetype k = 0; k < pattern.size(); ++k) {
            const QChar ch = pattern[k];
            if (ch == u'd' || ch == u'M' || ch == u'y') {
                out += ch;
            } else if (!out.isEmpty() && k + 1 < pattern.size() && QStringLiteral("dMy").contains(pattern[k + 1]) &&
                       !QStringLiteral("dMy").contains(out.back())) {
                continue;
            } else if (!out.isEmpty() && k + 1 < pattern.size() && QStringLiteral("dMy").contains(pattern[k + 1])) {
                out += (ch.isLetterOrNumber() || ch.isSpace()) ? u'/' : ch;
            }
        }
        return out;
    }();
    return date + (seconds ? QStringLiteral(" HH:mm:ss") : QStringLiteral(" HH:mm"));
}

QString TColListView::DisplayText(const QString& source, int kind) const
{
    switch (kind) {
    case ckFirstLine: return source.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
    case ckDateTime: {
        const QDateTime t = stampToDateTime(source);
        return t.isValid() ? t.toString(CompactDateTimeFormat(ShowSeconds)) : source;
    }
    case ckTime: {
        const QDateTime t = stampToDateTime(source);
        return t.isValid() ? QLocale().toString(t.time(), QLocale::ShortFormat) : source;
    }
    default: return source;
    }
}

int TColListView::CompareTexts(const QString& a, const QString& b, int kind) const
{
    if (kind == ckDateTime || kind == ckTime) {
        // Sorting compares the shown texts, so they are parsed back with the same formats: times
        // on today's date, date-times with the compact format. An empty text sorts as 0, before
        // any valid time; an unreadable one gives -1, and then this comparison is skipped for both
        // texts.
        auto when = [&](const QString& text) -> qint64 {
            if (text.isEmpty()) return 0;
            if (kind == ckTime) {
                const QTime t = QLocale().toTime(text, QLocale::ShortFormat);
                return QDateTime(QDate::currentDate(), t).toMSecsSinceEpoch();
            }
            const QDateTime t = QDateTime::fromString(text, CompactDateTimeFormat(ShowSeconds));
            return t.isValid() ? t.toMSecsSinceEpoch() : -1;
        };
        const qint64 x = when(a), y = when(b);
        if (x >= 0 && y >= 0) return x < y ? -1 : x > y ? 1 : 0;
    }
    if (kind == ckNumber) {
        int x = 0, y = 0;
        // Numbers compare by value only when both texts are integers, so 9 sorts before 10.
        if (TryStrToInt(a, x) && TryStrToInt(b, y)) return x < y ? -1 : x > y ? 1 : 0;
    }
    // Any other pair, and any pair that failed above, uses one case-insensitive collator built
    // once.
    static QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

void TColListView::sortByHeader(int column)
{
    if (!m_sorting) return;
    // Clicking the sorted column again flips the direction; a new column starts ascending.
    m_descending = column == m_sortColumn ? !m_descending : false;
    m_sortColumn = column;
    sortRows();
}

void TColListView::sortRows()
{
    if (m_sortColumn < 0) return;
    sortItems(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TColListView::mousePressEvent(QMouseEvent* event)
{
    if (!itemAt(event->position().toPoint())) return;  // clicks on empty space are swallowed
    QTreeWidget::mousePressEvent(event);
}

void TColListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!itemAt(event->position().toPoint())) return;
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TColListView::mouseMoveEvent(QMouseEvent* event)
{
    // The base handles the move first; then the hint window, when one is set, follows the pointer.
    QTreeWidget::mouseMoveEvent(event);
    if (HintWin) HintWin->ColLViewMouseMove(this, event->position().toPoint());
}

void TColListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_N && (event->modifiers() & Qt::ControlModifier)) return;
    QTreeWidget::keyPressEvent(event);
}

bool TColListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NonClientAreaMouseMove && HintWin) HintWin->HideHintWin();
    return QTreeWidget::viewportEvent(event);
}

// ---- Rows from a tree

TColListViewTxt::TColListViewTxt(QWidget* parent) : TColListView(parent)
{
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
}

void TColListViewTxt::readTreeFile()
{
    QFile file(TreeViewFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;  // a missing file leaves the tree as it is
    TreeView->clear();
    QTextStream in(&file);
    QTreeWidgetItem* node = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line holding a positive number starts a node, and the following lines that start with
        // a tab become its children without the tab. Any other line ends the node, so in 12, tab
        // Alpha, x, tab Beta, the line Beta is dropped.
        if (node && line.startsWith(u'\t')) {
            new QTreeWidgetItem(node, QStringList{line.mid(1)});
            continue;
        }
        node = nullptr;
        int number = 0;
        if (TryStrToInt(line, number) && number > 0) node = new QTreeWidgetItem(TreeView, QStringList{line});
    }
}

bool TColListViewTxt::passesFilter(QTreeWidgetItem* node) const
{
    // Each filter line is child=text, and all of them must hold. Lines without '=' are ignored; an
    // unreadable or out-of-range child index rejects the node.
    for (const QString& line : Filter) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const int child = StrToIntDef(QStringView(line).left(eq), -1);
        if (child < 0 || child >= node->childCount() || node->child(child)->text(0) != line.mid(eq + 1)) return false;
    }
    return true;
}

void TColListViewTxt::LoadItems()
{
    if (!TreeView) return;
    // m_loading stops onCurrentChanged from moving TreeView while rows are rebuilt and the first
    // row is made current.
    m_loading = true;
    if (!ConstantCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    clear();
    const int needed = std::max(columnCount(), 1);
    // Rows are built only when there is one FieldNames entry per column, with at least one;
    // otherwise the list stays empty.
    if (FieldNames.size() == needed) {
        if (!TreeViewFile.isEmpty()) readTreeFile();
        for (int n = 0; n < TreeView->topLevelItemCount(); ++n) {
            QTreeWidgetItem* node = TreeView->topLevelItem(n);
            if (node->childCount() < FieldNames.size()) continue;
            bool accept = true;
            // Nodes with fewer children than fields were skipped above. OnAddTNode may still veto
            // a node by clearing accept, and this happens before the filter is tried.
            if (OnAddTNode) OnAddTNode(this, node, accept);
            if (!accept || (Filtered && !passesFilter(node))) continue;
            QStringList texts;
            for (const QString& field : FieldNames) {
                const qsizetype eq = field.indexOf(u'=');
                // A field's source is the child index before '='; an index the node lacks gives an
                // empty text.
                const int source = StrToIntDef(QStringView(field).left(eq < 0 ? field.size() : eq), -1);
                const QString text = source >= 0 && source < node->childCount() ? node->child(source)->text(0) : QString();
                texts << DisplayText(text, StrToIntDef(QStringView(field).mid(eq + 1), 0));
            }
            // The row keeps the node pointer as its data, which SelectItem and onCurrentChanged
            // turn back into the node.
            AddRow(texts, reinterpret_cast<quintptr>(node), node->data(0, Qt::DecorationRole).toInt());
        }
        if (Sorting()) sortRows();
        if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
    }
    setUpdatesEnabled(true);
    if (!ConstantCursor) QApplication::restoreOverrideCursor();
    m_loading = false;
}

bool TColListViewTxt::SelectItem(const QString& caption, const QString& text, int childIndex)
{
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = topLevelItem(r);
        if (row->text(0) != caption) continue;
        // A row matches on its first column and on the node's child at childIndex; an index out of
        // range skips the row.
        auto* node = reinterpret_cast<QTreeWidgetItem*>(row->data(0, DataRole).value<quintptr>());
        if (!node || childIndex < 0 || childIndex >= node->childCount() || node->child(childIndex)->text(0) != text)
            continue;
        setCurrentItem(row);
        scrollToItem(row);
        return true;
    }
    return false;
}

void TColListViewTxt::onCurrentChanged(QTreeWidgetItem* current)
{
    if (!current || !TreeView || m_loading) return;
    auto* node = reinterpret_cast<QTreeWidgetItem*>(current->data(0, DataRole).value<quintptr>());
    if (node) TreeView->setCurrentItem(node);
}
