#pragma once
// TColListView: a list view in report style whose columns are described by FieldNames lines
// (source '=' kind); the kind decides how a column is shown and sorted. TColListViewTxt takes its
// rows from a tree view (one top node per row, its children the column sources), optionally
// rebuilt from a text file first.

#include <QStringList>
#include <QTreeWidget>
#include <functional>

class TColListView : public QTreeWidget {
    Q_OBJECT
public:
    // Column kinds (value part of a FieldNames line).
    enum ColumnKind : int { ckText = 0, ckDateTime = 1, ckNumber = 2, ckFirstLine = 3, ckTime = 4 };

    explicit TColListView(QWidget* parent = nullptr);

    bool ColResize = false;
    QStringList FieldNames;
    bool Filtered = false;
    QStringList Filter;  // child index '=' text
    bool ShowSeconds = false;
    bool ConstantCursor = false;
    bool Sorting() const { return m_sorting; }
    void SetSorting(bool on);

    // Rebuilds all rows; the plain list view has no source of its own.
    virtual void LoadItems() {}
    // Adds one row when `texts` has one text per column; the row keeps `data` and `image`.
    QTreeWidgetItem* AddRow(const QStringList& texts, quintptr data = 0, int image = -1);
    void SetColCap(const QStringList& captions);
    void UpdColCap();
    // Remembers the column captions as they are now (the translation base).
    void RememberCaptions();

    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }
    // The kind of column `column` by its FieldNames line (0 when there is none).
    int ColumnKindAt(int column) const;
    // The text of a column source converted for display by `kind`.
    QString DisplayText(const QString& source, int kind) const;
    // Compares two column texts by `kind` (<0, 0, >0).
    int CompareTexts(const QString& a, const QString& b, int kind) const;
    // The compact date-and-time format of the kind-1 columns.
    static QString CompactDateTimeFormat(bool seconds);

    static constexpr int DataRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;

protected:
    bool m_loading = false;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void sortByHeader(int column);
    void sortRows();

private:
    QStringList m_captions;
    int m_sortColumn = -1;
    bool m_descending = false;
    bool m_sorting = true;
};

class TColListViewTxt : public TColListView {
    Q_OBJECT
public:
    explicit TColListViewTxt(QWidget* parent = nullptr);

    QTreeWidget* TreeView = nullptr;
    QString TreeViewFile;
    std::function<void(QObject* sender, QTreeWidgetItem* node, bool& accept)> OnAddTNode;

    void LoadItems() override;
    // Focuses the first row with `caption` whose node has `text` as child `childIndex`.
    bool SelectItem(const QString& caption, const QString& text, int childIndex);

private:
    void readTreeFile();
    bool passesFilter(QTreeWidgetItem* node) const;
    void onCurrentChanged(QTreeWidgetItem* current);
};
