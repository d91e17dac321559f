#pragma once
// TlgvWLess_6: the event log viewer ("View Log", always on top). It decodes the data module's
// Log image with the names of the open panel form, shows the rows in a table under a filter box
// and a timeline chart of events per day and class, and saves the shown rows as CSV. While it
// is visible the main window keeps its menus and tool buttons disabled.

#include "core/EventLog.h"
#include "params/ParamMaps.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class TData1;
class TLogTimeline;
class DynFormService;

// The decoded rows as the table shows them: every row, or those the filters let through.
class TLogRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLog(TDecodedLog log);
    const TDecodedLog& log() const { return m_log; }
    // Text found in the date, event or zone/user/device (any case); a day and class from the chart.
    void setFilter(const QString& text, const QDate& day, int classIndex);
    const std::vector<int>& shownRows() const { return m_shown; }
    // Rows that pass the text filter only (what the chart counts).
    std::vector<int> textMatches() const;
    // Class index of the chart for a row: its event class, 7 for none.
    static int chartClass(const TLogRow& row);
    // Column titles in the language chosen (empty: the English ones).
    void setTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool textMatch(const TLogRow& row) const;
    TDecodedLog m_log;
    std::vector<int> m_shown;
    QString m_text;
    QDate m_day;
    int m_class = -1;
    QStringList m_titles;
};

class TParameter;

class TlgvWLess_6 : public QWidget {
    Q_OBJECT
public:
    TlgvWLess_6(TData1& data, const ParamMapSet& maps, QWidget* parent = nullptr);
    ~TlgvWLess_6() override;

    // The decoded log and the rows shown now (indexes into its rows), for the log report.
    const TDecodedLog& DecodedLog() const { return m_model->log(); }
    const std::vector<int>& ShownRows() const { return m_model->shownRows(); }

    // The log was uploaded again: the next activation decodes it anew.
    void RequestReload();
    // Decodes the Log image now (the first activation does it by itself).
    void DecodeLog();
    // Writes the shown rows to `path` as the Save As command does; false (with a message) on failure.
    bool SaveRows(const QString& path);

    // Asks for the CSV file name; replaced by tests. Empty: cancelled.
    std::function<QString()> AskSaveFileName;
    // Shows (print false) or prints the log list of the shown rows; set by the main window, which
    // knows the panel's model, customer and version.
    std::function<void(bool print)> ShowLogReport;
    // Called whenever the window is shown or hidden, so that the main window updates its enabling.
    std::function<void()> VisibilityChanged;

    TLogTimeline* Timeline() const { return m_timeline; }
    QLineEdit* FilterBox() const { return m_filter; }
    QTableView* Table() const { return m_table; }
    QLabel* CountLabel() const { return m_count; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void PreviewClick(bool print);
    void SaveClick();
    void DevSignShowButClick();
    void applyFilter();
    void clearFilter();
    void chartChosen(const QDate& date, int classIndex);
    void fillChart();
    void fitColumns();
    void fillSignatures();
    void setExpanded(bool expanded);
    LogDecodeOptions decodeOptions() const;

    TData1& m_data;
    ParamMapSet m_maps;
    TLogRowModel* m_model;
    TParameter* m_texts = nullptr;  // line 0 the caption, then the column titles
    QString caption() const;
    QStringList columnTitles() const;
    bool m_decodePending = true;
    bool m_decoding = false;
    bool m_stopDecoding = false;
    QLineEdit* m_filter = nullptr;
    TLogTimeline* m_timeline = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_signButton = nullptr;
    QWidget* m_signPanel = nullptr;
    QTableWidget* m_signatures = nullptr;
    QLabel* m_serial = nullptr;
};

// Registers the viewer as "lgvWLess_6" (created by the dynamic form service).
void RegisterLogViewer(DynFormService& forms, TData1& data, const ParamMapSet& maps);
