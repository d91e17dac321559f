/*
 * A modal preview dialog built on QPrintPreviewWidget. The widget asks for pages through
 * paintRequested, which paints the report with PaintReport on the widget's printer. The zoom and
 * page boxes drive the widget, and previewChanged feeds its state back under signal blockers. Two
 * flags gate every control: m_prepared turns on only after Prepare has laid the pages out, and
 * m_printing is on while PrintReport runs; closing is refused in either waiting state.
 * ShowReportPreview runs the dialog with its owner disabled and calls Prepare once the dialog's
 * event loop runs.
 */
#include "reports/PreviewWindow.h"

#include "core/AppFolders.h"
#include "core/MessageTexts.h"
#include "reportpages/ReportPages.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <QFileDialog>
#include <QGraphicsView>
#include <QScrollBar>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

int paintOn(const ReportDocument& document, QPrinter& printer)
{
    QPainter painter;
    // Returns 0 when the painter cannot start. Otherwise it returns the page count, and the
    // painter ends when it goes out of scope, which finishes the job.
    if (!painter.begin(&printer)) return 0;
    return PaintReport(document, painter, printer);
}

// The pages of `document` on a scratch PDF printer: what the print dialog offers as page range.
int pagesOf(const ReportDocument& document)
{
    // Counting the pages means painting them all once on a PDF printer with the same layout, whose
    // output is discarded.
    QPrinter scratch(QPrinter::HighResolution);
    scratch.setOutputFormat(QPrinter::PdfFormat);
    scratch.setOutputFileName(QStringLiteral("/dev/null"));
    SetReportPageLayout(scratch);
    return paintOn(document, scratch);
}

} // namespace

TfrmPreview::TfrmPreview(ReportDocument document, QWidget* parent)
    : QDialog(parent), m_document(std::move(document)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Vovavu Dorezevire Preview"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SetReportPageLayout(*m_printer);
    m_printer->setDocName(m_document.title);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto tool = [&](const char* name, const QString& text) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        bar->addWidget(button);
        return button;
    };
    FitPageBtn = tool("FitPageBtn", QStringLiteral("Whole Page"));
    FitWidthBtn = tool("FitWidthBtn", QStringLiteral("Page Width"));
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), this);
    bar->addWidget(zoomLabel);
    Zoom = new QSpinBox(this);
    zoomLabel->setBuddy(Zoom);
    Zoom->setObjectName(QStringLiteral("Zoom"));
    Zoom->setAccessibleName(QStringLiteral("Zoom"));
    Zoom->setRange(10, 150);
    Zoom->setSingleStep(10);
    Zoom->setSuffix(QStringLiteral(" %"));
    Zoom->setValue(100);
    Zoom->setKeyboardTracking(false);  // a typed zoom applies when complete
    bar->addWidget(Zoom);
    bar->addSpacing(16);
    auto* pageLabel = new QLabel(QStringLiteral("Page:"), this);
    bar->addWidget(pageLabel);
    PageNo = new QSpinBox(this);
    pageLabel->setBuddy(PageNo);
    PageNo->setObjectName(QStringLiteral("PageNo"));
    PageNo->setAccessibleName(QStringLiteral("Page"));
    PageNo->setRange(1, 1);
    PageNo->setKeyboardTracking(false);
    bar->addWidget(PageNo);
    PageCountLbl = new QLabel(this);
    bar->addWidget(PageCountLbl);
    bar->addStretch();
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    PrintBtn = button("PrintBtn", QStringLiteral("&Print..."));
    SaveBtn = button("SaveBtn", QStringLiteral("Save as P&DF..."));
    CloseBtn = button("CloseBtn", QStringLiteral("&Close"));
    layout->addLayout(bar);

    // The widget paints on m_printer, so the preview uses the report layout set above.
    Preview = new QPrintPreviewWidget(m_printer.get(), this);
    Preview->setObjectName(QStringLiteral("Preview"));
    layout->addWidget(Preview, 1);
    SavedLbl = new QLabel(this);
    SavedLbl->setObjectName(QStringLiteral("SavedLbl"));
    SavedLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SavedLbl->hide();
    layout->addWidget(SavedLbl);

    if (auto* view = Preview->findChild<QGraphicsView*>()) {
        // Wheel events over the pages reach eventFilter before the view handles them.
        view->viewport()->installEventFilter(this);
        // The pages' view and its drawing area are both stops a screen reader meets.
        view->setAccessibleName(QStringLiteral("Page view"));
        view->viewport()->setAccessibleName(QStringLiteral("Pages"));
    }

    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { paintPages(printer); });
    connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        // The blockers keep these updates from calling SetZoom and ShowPage back. For example, a
        // factor of 0.734 shows as int(73.9) = 73 %, and any factor below 0.1 shows as 10 %.
        const QSignalBlocker page(PageNo), zoom(Zoom);
        PageNo->setValue(Preview->currentPage());
        Zoom->setValue(std::clamp(int(Preview->zoomFactor() * 100 + 0.5), 10, 150));
    });
    connect(Zoom, &QSpinBox::valueChanged, this, &TfrmPreview::SetZoom);
    connect(PageNo, &QSpinBox::valueChanged, this, &TfrmPreview::ShowPage);
    connect(FitPageBtn, &QToolButton::clicked, this, &TfrmPreview::FitPage);
    connect(FitWidthBtn, &QToolButton::clicked, this, &TfrmPreview::FitWidth);
    connect(PrintBtn, &QPushButton::clicked, this, &TfrmPreview::print);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SavePdf(); });
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmPreview::reject);
    // With m_prepared still false, every control starts disabled until Prepare runs.
    showState();
    resize(900, 700);
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::paintPages(QPrinter* printer)
{
    paintOn(m_document, *printer);
}

void TfrmPreview::Prepare()
{
    // The flag stays off while updatePreview lays the pages out, so the controls and closing stay
    // blocked meanwhile.
    m_prepared = false;
    showState();
    Preview->updatePreview();  // lays the pages out now
    m_prepared = true;
    // A report without pages still gets the range 1 to 1.
    PageNo->setRange(1, std::max(1, PageCount()));
    PageCountLbl->setText(QStringLiteral("of %1").arg(PageCount()));
    layout()->activate();  // the count is shown whole at once
    FitWidth();
    ShowPage(1);
    showState();
}

int TfrmPreview::PageCount() const { return Preview->pageCount(); }

void TfrmPreview::SetZoom(int percent)
{
    // Non-positive values are ignored, and others are clamped: 200 gives a factor of 1.5, and 5
    // gives 0.1.
    if (percent <= 0) return;
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(std::clamp(percent, 10, 150) / 100.0);
}

void TfrmPreview::FitPage() { Preview->fitInView(); }
void TfrmPreview::FitWidth() { Preview->fitToWidth(); }

void TfrmPreview::ShowPage(int page)
{
    // Pages out of range are ignored, so a report without pages leaves the view as it is.
    if (page < 1 || page > PageCount()) return;
    Preview->setCurrentPage(page);
    // Blocked so that setting the box does not call ShowPage a second time.
    const QSignalBlocker block(PageNo);
    PageNo->setValue(page);
}

void TfrmPreview::showState()
{
    // Close is gated like the other controls: nothing is usable before preparation or during a
    // print.
    for (QWidget* control : std::initializer_list<QWidget*>{PrintBtn, SaveBtn, PageNo, Zoom, FitPageBtn, FitWidthBtn})
        control->setEnabled(m_prepared && !m_printing);
    CloseBtn->setEnabled(m_prepared && !m_printing);
}

void TfrmPreview::print()
{
    if (!m_prepared || m_printing) return;
    m_printing = true;
    showState();
    // While m_printing is set, every control is disabled, and reject and closeEvent refuse to
    // close until the print dialog and the printing are over.
    const bool printed = PrintReport(m_document, this);
    m_printing = false;
    showState();
    if (printed) accept();  // the preview closes after a successful print
}

namespace {
// Optional callbacks: one gives the save dialog's start folder, the other remembers the saved
// file.
TReportFolder g_reportFolder;
} // namespace

void SetReportFolder(TReportFolder folder) { g_reportFolder = std::move(folder); }

bool TfrmPreview::SavePdf(const QString& path)
{
    if (!m_prepared) return false;
    QString file = path;
    if (file.isEmpty()) {
        // The dialog starts in the folder the user last saved or opened a file in.
        const QString folder = g_reportFolder.start ? g_reportFolder.start() : AppFolders::DialogStartFolder({});
        // The suggested file name comes from the caption; Report.pdf is used when the caption
        // gives none.
        QString name = AppFolders::FileNameFor(m_document.caption, QStringLiteral(".pdf"));
        if (name.isEmpty()) name = QStringLiteral("Report.pdf");
        file = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), QDir(folder).filePath(name),
                                            QStringLiteral("PDF Files (*.pdf)"));
        if (file.isEmpty()) return false;
        // .pdf is added unless the name already ends in it in any case: 'May' becomes 'May.pdf',
        // while 'X.PDF' stays as it is.
        if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    }
    if (const QString error = WriteReportPdf(m_document, file); !error.isEmpty()) {
        ShowMsg(QStringLiteral("%1: %2").arg(file, error), MsgKind::Error);
        return false;
    }
    // The folder is remembered only after a successful write.
    if (g_reportFolder.remember) g_reportFolder.remember(file);
    SavedLbl->setText(QStringLiteral("The report has been saved as %1.").arg(QDir::toNativeSeparators(file)));
    SavedLbl->show();
    return true;
}

void TfrmPreview::ScrollByWheel(int delta)
{
    auto* view = Preview->findChild<QGraphicsView*>();
    if (!view || delta == 0) return;
    // The pages lie one below the other, so scrolling over a page's end turns to its neighbour
    // and the page box follows.
    const int zoom = std::max(1, int(Preview->zoomFactor() * 100 + 0.5));
    // At 100% zoom, one wheel notch (delta 120) moves 120 * 100 / 250 = 48 positions. At 10% it
    // moves 4, and the result is never less than 1; a positive delta scrolls up.
    const int positions = std::max(1, std::abs(delta) * zoom / 250);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -positions : positions));
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+wheel and purely horizontal wheel events pass on to the widget. Vertical ones are
    // consumed even before Prepare, when they do nothing.
    if (event->type() == QEvent::Wheel && !(static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        if (delta.y() != 0) {
            if (m_prepared) ScrollByWheel(delta.y());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closing is possible once the report is prepared and while no print runs.
void TfrmPreview::reject()
{
    if (!m_prepared || m_printing) return;
    QDialog::reject();
    // Called after the base class, so the dialog is already hidden when it returns to page 1.
    closed();
}

void TfrmPreview::closeEvent(QCloseEvent* event)
{
    if (!m_prepared || m_printing) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    closed();
}

// A closed preview starts again from its first page when it is shown once more.
void TfrmPreview::closed()
{
    // With no pages there is nothing to return to.
    if (PageCount() > 0) ShowPage(1);
}

namespace {
std::function<ReportDocument(const ReportDocument&)> g_reportTranslator;
ReportDocument translated(const ReportDocument& document)
{
    // Without a translator, the report is used as given.
    return g_reportTranslator ? g_reportTranslator(document) : document;
}
} // namespace

void SetReportTranslator(std::function<ReportDocument(const ReportDocument&)> translator)
{
    g_reportTranslator = std::move(translator);
}

void ShowReportPreview(const ReportDocument& document, QWidget* owner)
{
    // The owner's top-level window is disabled for the dialog's run, so it takes no input while
    // the preview is open.
    QWidget* window = owner ? owner->window() : nullptr;
    TfrmPreview preview(translated(document), window);
    if (window) window->setEnabled(false);
    preview.setEnabled(true);  // a child of the disabled owner stays usable
    preview.setWindowState(Qt::WindowMaximized);
    // Prepared once shown: the window is there (its controls waiting) while the pages are laid out.
    QTimer::singleShot(0, &preview, [&preview] {
        // The wait cursor is pushed and then restored around the layout, which can take a while
        // for long reports.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        preview.Prepare();
        QApplication::restoreOverrideCursor();
    });
    // exec blocks until the dialog closes; the zero-delay timer fires inside its event loop.
    preview.exec();
    if (window) {
        // Re-enabled before focus is given back, since a disabled window cannot take focus.
        window->setEnabled(true);
        window->activateWindow();
        if (owner) owner->setFocus();
    }
}

bool PrintReport(const ReportDocument& report, QWidget* owner)
{
    // Direct prints pass through the translator too.
    const ReportDocument document = translated(report);
    // With no printer installed, MessageText(16) is shown as an error and nothing is painted.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMsg(MessageText(16), MsgKind::Error);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetReportPageLayout(printer);
    printer.setDocName(document.title);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    // The dialog offers pages 1 to the counted total, at least 1; counting paints the report once
    // before the dialog opens.
    printer.setFromTo(1, std::max(1, pagesOf(document)));
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // PaintReport always paints at least one page, so 0 here only means the painter could not
    // start on the chosen printer.
    if (paintOn(document, printer) == 0) {
        ShowMsg(QStringLiteral("Unable to print on %1.").arg(printer.printerName()), MsgKind::Error);
        return false;
    }
    return true;
}
