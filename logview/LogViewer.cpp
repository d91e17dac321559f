/*
 * Shows a decoded event log as a filterable table, with the per-day timeline above it and buttons
 * to preview, print and save the rows. TLogRowModel keeps the decoded rows and m_shown, the
 * indexes of the rows that pass the text filter and the chart's chosen day and class; the table
 * reads rows through that list. TlgvWLess_6 builds the widgets. DecodeLog decodes the log image
 * while still processing events, then loads the model, sizes the columns, counts the chart from
 * the text matches and applies the filter. RequestReload only marks a decode as pending; showing,
 * activating or a queued timer then runs it when no decode is in progress.
 */
#include "core/CommFunc.h"
#include "ui/AccessibleRoles.h"
#include "logview/LogViewer.h"

#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/DynForms.h"
#include "core/MessageTexts.h"
#include "core/SaveFile.h"
#include "core/WLe10Lists.h"
#include "params/CodePage.h"
#include "logview/LogTimeline.h"
#include "panelforms/WLess10Form.h"
#include "ui/AppUi.h"
#include "ui/MessageBoxes.h"
#include "ui/TableTabbing.h"
#include "ui/TextLists.h"

#include <QKeyEvent>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

// ---- The rows

void TLogRowModel::setLog(TDecodedLog log)
{
    // Replaces the rows and drops any text, day and class filter, so m_shown lists every row in
    // log order: 3 rows give 0, 1, 2. The reset tells the table to reread everything.
    beginResetModel();
    m_log = std::move(log);
    m_shown.clear();
    m_text.clear();
    m_day = {};
    m_class = -1;
    m_shown.resize(m_log.rows.size());
    for (size_t i = 0; i < m_shown.size(); ++i) m_shown[i] = int(i);
    endResetModel();
}

// Chart slot of a row: rows without a class go to slot 7, the last of the timeline's counts, and
// any other class uses its enum value as the slot index.
int TLogRowModel::chartClass(const TLogRow& row)
{
    return row.eventClass == LogEventClass::None ? 7 : int(row.eventClass);
}

// An empty filter matches every row. Otherwise the date, event or zone/user text must contain the
// filter text, compared case-insensitively; the report column is not searched.
bool TLogRowModel::textMatch(const TLogRow& row) const
{
    return m_text.isEmpty() || row.eventText.contains(m_text, Qt::CaseInsensitive) ||
           row.zoneUserText.contains(m_text, Qt::CaseInsensitive) || row.dateTimeText.contains(m_text, Qt::CaseInsensitive);
}

// Rebuilds m_shown from the whole log. The class counts only together with a valid day, and then a
// row must match both the day and the chart slot as well as the text.
void TLogRowModel::setFilter(const QString& text, const QDate& day, int classIndex)
{
    beginResetModel();
    m_text = text.trimmed();
    m_day = day;
    m_class = day.isValid() ? classIndex : -1;
    m_shown.clear();
    for (size_t i = 0; i < m_log.rows.size(); ++i) {
        const TLogRow& row = m_log.rows[i];
        if (m_day.isValid() && (row.date() != m_day || chartClass(row) != m_class)) continue;
        if (textMatch(row)) m_shown.push_back(int(i));
    }
    endResetModel();
}

// Text matches ignore the chosen day and class, so the chart keeps all days while the table shows
// one bar's rows.
std::vector<int> TLogRowModel::textMatches() const
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_log.rows.size(); ++i)
        if (textMatch(m_log.rows[i])) rows.push_back(int(i));
    return rows;
}

int TLogRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int TLogRowModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant TLogRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size())) return {};
    // Column 0 shows the row's place in the full log, not in the filtered list: with m_shown 4, 9,
    // the second table row reads 10.
    const int number = m_shown[size_t(index.row())];
    const TLogRow& row = m_log.rows[size_t(number)];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case 0: return number + 1;
        case 1: return row.dateTimeText;
        case 2: return row.eventText;
        case 3: return row.zoneUserText;
        case 4: return row.reportText;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == 0) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TLogRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Until setTitles is called, the titles come from LogColumnTitles; a section beyond the list
    // gets an empty header.
    return m_titles.isEmpty() ? LogColumnTitles().value(section) : m_titles.value(section);
}

void TLogRowModel::setTitles(const QStringList& titles)
{
    // Equal titles send no header change, so the repeated calls from showEvent do not repaint the
    // header.
    if (titles == m_titles) return;
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- The window

namespace {

// A viewer button that waits for something shows the reason as a tip.
void applyCommandState(QPushButton* button)
{
    // Matches the button to a command by object name. A command with a missing reason disables the
    // button and shows that reason as tip and accessible description; otherwise both are cleared.
    for (const TLogViewerCommand& command : LogViewerCommands()) {
        if (button->objectName() != QLatin1String(command.name)) continue;
        button->setEnabled(!command.missing);
        const QString reason = command.missing ? QString::fromLatin1(command.missing) : QString();
        button->setToolTip(reason);
        button->setAccessibleDescription(reason);
    }
}

// Text of one entry of the device signature messages, looked up by index.
QString devSignText(int line) { return WLe10Lists::LineName(WLe10Lists::DevSignMsgs().value(line)); }

} // namespace

// A top-level window that stays above other windows and deletes itself when closed.
TlgvWLess_6::TlgvWLess_6(TData1& data, const ParamMapSet& maps, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_data(data), m_maps(maps), m_model(new TLogRowModel(this))
{
    setObjectName(QStringLiteral("lgvWLess_6"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("View Log"));
    AnnounceAsWindow(this);
    // The caption and the column titles the window builds its texts from, in the language chosen.
    m_texts = AddTextList(this, QStringLiteral("LogTexts"), QStringList{windowTitle()} + LogColumnTitles());
    build();
    // The default save prompt starts in the program folder, adds csv when no suffix is typed, and
    // returns an empty string on cancel, which SaveClick treats as no save.
    AskSaveFileName = [this] {
        QFileDialog dialog(this, QStringLiteral("Save As"), m_data.ProgramFolder, QStringLiteral("Text files (*.csv)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        NameFileDialogBoxes(dialog);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
    };
}

TlgvWLess_6::~TlgvWLess_6()
{
    // Tells a decode still running in a nested event loop to stop.
    m_stopDecoding = true;
}

void TlgvWLess_6::build()
{
    auto* layout = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("LogFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Event, zone, user, device or date"));
    m_filter->setAccessibleName(QStringLiteral("Filter log rows"));
    m_filter->setAccessibleDescription(QStringLiteral("Shows only rows whose date, event or zone, user or device "
                                                      "contains the text. Escape clears the filter."));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LogCount"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_count);
    layout->addLayout(filterRow);

    m_timeline = new TLogTimeline(this);
    layout->addWidget(m_timeline);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("Log"));
    m_table->setAccessibleName(QStringLiteral("Log events"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    LetTabLeaveTable(m_table);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_signButton = button("DevSignShowBut", QStringLiteral(">>"));
    m_signButton->setAccessibleName(QStringLiteral("Module signatures"));
    buttons->addStretch(1);
    QPushButton* preview = button("Preview", QStringLiteral("Pre&view"));
    QPushButton* print = button("Print", QStringLiteral("&Print"));
    QPushButton* save = button("SaveBtn", QStringLiteral("Save As"));
    QPushButton* close = button("CloseBtn", QStringLiteral("Close"));
    // Only these four buttons follow the command list; the signature button is governed by
    // InternalMode.
    for (QPushButton* b : {preview, print, save, close}) applyCommandState(b);
    layout->addLayout(buttons);

    m_signPanel = new QWidget(this);
    auto* signLayout = new QVBoxLayout(m_signPanel);
    signLayout->setContentsMargins(0, 0, 0, 0);
    m_signatures = new QTableWidget(m_signPanel);
    m_signatures->setObjectName(QStringLiteral("HWDevSignatures"));
    m_signatures->setAccessibleName(QStringLiteral("Module signatures"));
    m_signatures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LetTabLeaveTable(m_signatures);
    m_signatures->verticalHeader()->hide();
    m_serial = new QLabel(m_signPanel);
    m_serial->setObjectName(QStringLiteral("ProdSNLbl"));
    signLayout->addWidget(m_signatures);
    signLayout->addWidget(m_serial);
    layout->addWidget(m_signPanel);
    // The signature toggle and panel show only in InternalMode, and setExpanded(false) starts with
    // the panel hidden.
    m_signButton->setVisible(InternalMode);
    setExpanded(false);

    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_timeline, &TLogTimeline::chosen, this, &TlgvWLess_6::chartChosen);
    // A window-wide shortcut, so Escape reaches it from any child of the viewer.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    // Esc takes back a filter or a chosen day first; with neither it closes the viewer, as it
    // closes a dialog.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_filter->text().isEmpty() && !m_timeline->chosenDate().isValid()) this->close();
        else clearFilter();
    });
    connect(preview, &QPushButton::clicked, this, [this] { PreviewClick(false); });
    connect(print, &QPushButton::clicked, this, [this] { PreviewClick(true); });
    connect(save, &QPushButton::clicked, this, &TlgvWLess_6::SaveClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_signButton, &QPushButton::clicked, this, &TlgvWLess_6::DevSignShowButClick);

    setTabOrder(m_filter, m_timeline);
    setTabOrder(m_timeline, m_table);
    resize(760, 560);
}

void TlgvWLess_6::setExpanded(bool expanded)
{
    // The panel shows only in InternalMode, whatever is asked, and the arrow text points the way
    // the next click goes.
    m_signPanel->setVisible(expanded && InternalMode);
    m_signButton->setText(expanded ? QStringLiteral("<<") : QStringLiteral(">>"));
}

// Toggles from what is visible now, so outside InternalMode the panel never opens.
void TlgvWLess_6::DevSignShowButClick() { setExpanded(!m_signPanel->isVisible()); }

void TlgvWLess_6::PreviewClick(bool print)
{
    // Preview and print run only when a report callback is set and some rows are shown.
    if (ShowLogReport && !m_model->shownRows().empty()) ShowLogReport(print);
}

LogDecodeOptions TlgvWLess_6::decodeOptions() const
{
    // Names come from the version-6 form when it is open, else from the version-10 form.
    DynFormService& forms = m_data.DynFormServ();
    // A version-6 form only needs to exist; a version-10 form also lends its State.
    if (forms.form(QStringLiteral("panWLess_6"))) return LogOptionsForData(m_data, m_maps.wless, nullptr);
    if (auto* form = qobject_cast<TpanWLess_10*>(forms.form(QStringLiteral("panWLess_10"))))
        return LogOptionsForData(m_data, m_maps.wle10, &form->State);
    return LogOptionsForData(m_data, nullptr, nullptr);
}

void TlgvWLess_6::DecodeLog()
{
    // m_decoding stops a second decode from starting in the events processed during this one, such
    // as a window activation.
    if (m_decoding) return;
    m_decoding = true;
    // Clearing the pending flag first makes the timers queued by RequestReload and showEvent do
    // nothing if they fire meanwhile.
    m_decodePending = false;
    m_stopDecoding = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LogDecodeOptions options = decodeOptions();
    // Long logs: the window keeps answering while it decodes; closing it stops the decoding.
    QPointer<TlgvWLess_6> self(this);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    TDecodedLog log = DecodeEventLog(LogImageBytes(*m_data.Log), options, [&] {
        // Events are processed at most once every 40 ms, which keeps the window answering during
        // long decodes.
        if (sinceEvents.elapsed() >= 40) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return self && !m_stopDecoding;
    });
    // Once the window is gone, only the application cursor is restored; members are touched only
    // while self is alive.
    if (!self || log.stopped) {  // closed meanwhile: nothing to show
        QApplication::restoreOverrideCursor();
        if (self) m_decoding = false;
        return;
    }
    // A copy of the names buffer, or an empty array when there is none, goes into the window
    // title.
    const QByteArray names = m_data.Names->hasBuffer()
                                 ? QByteArray(reinterpret_cast<const char*>(m_data.Names->Buffer()), m_data.Names->bufferSize())
                                 : QByteArray();
    setWindowTitle(LogWindowTitle(caption(), m_data.LogUploadTime, log, options, names));
    const bool empty = log.isEmpty();
    // Signals are blocked so that clearing the text does not filter the old rows; the filter runs
    // once below.
    m_filter->blockSignals(true);
    m_filter->clear();
    m_filter->blockSignals(false);
    // The old chart choice is cleared before the new rows arrive, so no stale day filters them.
    m_timeline->setChosen({}, -1);
    m_model->setTitles(columnTitles());
    m_model->setLog(std::move(log));
    // Order matters: the columns are sized and the chart counted from the new log before
    // applyFilter builds the shown list and the count text.
    fitColumns();
    fillChart();
    applyFilter();
    // Signatures are filled and the first row selected only when there are rows; an empty log gets
    // an information message once the wait cursor is gone.
    if (!empty) {
        fillSignatures();
        m_table->selectRow(0);
    }
    QApplication::restoreOverrideCursor();
    m_decoding = false;
    if (empty) ShowMsg(MessageText(52), MsgKind::Information);
}

// The first entry of the text list is the caption, in the chosen language.
QString TlgvWLess_6::caption() const { return TextListLine(m_texts, 0); }

QStringList TlgvWLess_6::columnTitles() const
{
    QStringList titles;
    // The column titles follow the caption in the text list, one for each entry of
    // LogColumnTitles.
    for (int c = 0; c < LogColumnTitles().size(); ++c) titles << TextListLine(m_texts, c + 1);
    return titles;
}

void TlgvWLess_6::fitColumns()
{
    const TDecodedLog& log = m_model->log();
    const QStringList titles = columnTitles();
    const QFontMetrics metrics = m_table->fontMetrics();
    // The widest text by characters stands for its column, so that long logs are not measured row by row.
    std::array<QString, 4> longest;
    // One pass keeps the longest text of each of the 4 text columns; the number column is sized
    // separately.
    for (const TLogRow& row : log.rows) {
        const QString* texts[] = {&row.dateTimeText, &row.eventText, &row.zoneUserText, &row.reportText};
        for (size_t c = 0; c < 4; ++c)
            if (texts[c]->size() > longest[c].size()) longest[c] = *texts[c];
    }
    // Two M widths of padding go on every column.
    const int pad = metrics.horizontalAdvance(QStringLiteral("MM"));
    // The number column is sized for one past the row count: 999 rows measure 1000.
    const QString lastNumber = QString::number(log.rows.size() + 1);
    m_table->setColumnWidth(0, std::max(metrics.horizontalAdvance(titles[0]), metrics.horizontalAdvance(lastNumber)) + pad);
    for (int c = 1; c < 5; ++c)
        m_table->setColumnWidth(c, std::max(metrics.horizontalAdvance(titles[c]), metrics.horizontalAdvance(longest[size_t(c - 1)])) + pad);
}

void TlgvWLess_6::fillChart()
{
    // A std::map sorts the days by date, so the chart bars come out in ascending date order.
    std::map<QDate, TLogTimeline::Day> days;
    for (int index : m_model->textMatches()) {
        const TLogRow& row = m_model->log().rows[size_t(index)];
        // Rows without a valid time have no day and are left out of the chart.
        if (!row.time.isValid()) continue;
        TLogTimeline::Day& day = days[row.date()];
        day.date = row.date();
        ++day.counts[size_t(TLogRowModel::chartClass(row))];
    }
    std::vector<TLogTimeline::Day> ordered;
    ordered.reserve(days.size());
    for (auto& [date, day] : days) ordered.push_back(day);
    m_timeline->setDays(std::move(ordered));
}

void TlgvWLess_6::applyFilter()
{
    const QDate day = m_timeline->chosenDate();
    m_model->setFilter(m_filter->text(), day, m_timeline->chosenClass());
    // The chart is recounted only when sender() is the filter edit; a choice made on the chart
    // keeps its bars and counts.
    if (sender() == m_filter) fillChart();
    const int shown = int(m_model->shownRows().size()), total = int(m_model->log().rows.size());
    // For example, 12 of 40 rows shown reads 12 of 40 events; with a choice, the date and the
    // class name follow in parentheses.
    QString text = shown == total ? QStringLiteral("%1 events").arg(total) : QStringLiteral("%1 of %2 events").arg(shown).arg(total);
    if (day.isValid())
        text += QStringLiteral(" (%1, %2)").arg(FormatShortDateTime(QDateTime(day, QTime(0, 0)), FmtNoTime),
                                                TLogTimeline::className(m_timeline->chosenClass()).toLower());
    m_count->setText(text);
    // The same count goes into the table's accessible description.
    m_table->setAccessibleDescription(text);
}

void TlgvWLess_6::chartChosen(const QDate& date, int classIndex)
{
    // The arguments are not needed: the chart sets its choice before emitting, and applyFilter
    // reads that choice from the chart.
    Q_UNUSED(date);
    Q_UNUSED(classIndex);
    applyFilter();
}

void TlgvWLess_6::clearFilter()
{
    // With nothing filtered, Esc closes the viewer as it closes every other window.
    if (m_filter->text().isEmpty() && !m_timeline->chosenDate().isValid() && m_timeline->chosenClass() < 0) {
        // With neither filter text nor a choice, Escape closes the window.
        close();
        return;
    }
    // Clearing the choice first makes the refilter below show the rows of all days.
    m_timeline->setChosen({}, -1);
    // An empty edit sends no textChanged when cleared, so the filter is applied directly.
    if (m_filter->text().isEmpty()) applyFilter();
    else m_filter->clear();  // refilters and recounts the chart
    // fillChart runs in both branches, so the bars match the cleared state.
    fillChart();
}

void TlgvWLess_6::fillSignatures()
{
    // Signatures are filled only in InternalMode.
    if (!InternalMode) return;
    const QByteArray names = m_data.Names->hasBuffer()
                                 ? QByteArray(reinterpret_cast<const char*>(m_data.Names->Buffer()), m_data.Names->bufferSize())
                                 : QByteArray();
    const ModuleVersionTable table = ModuleVersions(names, m_data.PanelType);
    m_signatures->clear();
    m_signatures->setColumnCount(int(table.titles.size()));
    m_signatures->setHorizontalHeaderLabels(table.titles);
    m_signatures->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r)
        for (int c = 0; c < table.rows[size_t(r)].cells.size(); ++c)
            m_signatures->setItem(r, c, new QTableWidgetItem(table.rows[size_t(r)].cells[c]));
    m_signatures->resizeColumnsToContents();
    // Panel types 10 and 15 also show the serial label.
    const bool wide = m_data.PanelType == 10 || m_data.PanelType == 15;
    m_serial->setVisible(wide);
    if (wide) {
        // Ten bytes from offset 22 of the names buffer are shown only when all ten are ASCII
        // digits; a shorter buffer or any other byte shows devSignText(8) instead.
        const QByteArray digits = names.mid(22, 10);
        const bool allDigits = digits.size() == 10 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        m_serial->setText(devSignText(9) + QStringLiteral("    ") + (allDigits ? QString::fromLatin1(digits) : devSignText(8)));
    }
}

bool TlgvWLess_6::SaveRows(const QString& path)
{
    // The CSV uses the system list separator and short date pattern, the ANSI code page and No. as
    // the number column title; InternalMode is passed on too.
    const LogCsvFormat format{SystemListSeparator(), CodePage::Ansi, QStringLiteral("No."), SystemShortDatePattern(), InternalMode};
    QString error;
    // Only the shown rows are written, so the file matches the filtered table.
    if (WriteWholeFile(path, LogCsv(m_model->log(), format, &m_model->shownRows()), &error, false, true)) return true;
    // On failure, the first message text is shown with its ? replaced by the path and the error
    // added below it, and false is returned.
    ShowMsg(MessageText(0).replace(u'?', path) + u'\n' + error, MsgKind::Error);
    return false;
}

void TlgvWLess_6::SaveClick()
{
    QString path = AskSaveFileName ? AskSaveFileName() : QString();
    // A cancelled or blank name saves nothing.
    if (path.trimmed().isEmpty()) return;
    // A name without a suffix gets .csv: log becomes log.csv.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    SaveRows(path);
}

void TlgvWLess_6::RequestReload()
{
    // A hidden window only records the request; showEvent or the next activation decodes it.
    m_decodePending = true;
    if (isVisible()) {
        // A visible window moves to the top-left of its screen's available area, or to 0,0 without
        // a screen, and decodes from the event loop rather than inside this call.
        move(screen() ? screen()->availableGeometry().topLeft() : QPoint(0, 0));
        QTimer::singleShot(0, this, [this] {
            if (m_decodePending) DecodeLog();
        });
    }
}

void TlgvWLess_6::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->setTitles(columnTitles());
    // Titles are reread on each show, and a pending decode is queued so the window appears first.
    if (m_decodePending) QTimer::singleShot(0, this, [this] {
            if (m_decodePending) DecodeLog();
        });
    if (VisibilityChanged) VisibilityChanged();
}

bool TlgvWLess_6::event(QEvent* event)
{
    // Activation decodes directly when a reload is pending and no decode is running; the
    // m_decoding check also covers activations processed inside DecodeLog.
    if (event->type() == QEvent::WindowActivate && m_decodePending && !m_decoding) DecodeLog();
    return QWidget::event(event);
}

void TlgvWLess_6::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (VisibilityChanged) VisibilityChanged();
}

void TlgvWLess_6::closeEvent(QCloseEvent* event)
{
    // Stops a decode running in a nested event loop, frees the rows and restores the plain caption
    // before the window closes and deletes itself.
    m_stopDecoding = true;
    m_model->setLog({});  // the row texts go with the window
    setWindowTitle(caption());
    QWidget::closeEvent(event);
}

void RegisterLogViewer(DynFormService& forms, TData1& data, const ParamMapSet& maps)
{
    // The factory copies maps into each window but captures data by reference, so data must
    // outlive the form service.
    forms.registerForm(QStringLiteral("lgvWLess_6"), [&data, maps] { return new TlgvWLess_6(data, maps); });
}
