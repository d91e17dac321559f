#pragma once
// The print preview (`TfrmPreview`): a prepared report page by page, with zoom, fitting and page
// choice; Print and Save as PDF once the report is prepared. The shared print operation prints a
// report on a printer the user picks.

#include "core/ReportDocument.h"

#include <functional>

#include <QDialog>
#include <QPointer>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class QToolButton;
class QLabel;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(ReportDocument document, QWidget* parent = nullptr);
    ~TfrmPreview() override;

    // Lays the report out; Print, Save, the page and zoom controls and Close are enabled after.
    void Prepare();
    bool Prepared() const { return m_prepared; }
    int PageCount() const;

    // The zoom in percent (10 to 150), or a fit mode.
    void SetZoom(int percent);
    void FitPage();
    void FitWidth();
    void ShowPage(int page);

    QPrintPreviewWidget* Preview;
    QSpinBox* PageNo;
    QLabel* PageCountLbl;
    QSpinBox* Zoom;
    QToolButton* FitPageBtn;
    QToolButton* FitWidthBtn;
    QPushButton* PrintBtn;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;
    QLabel* SavedLbl;  // where the last Save as PDF wrote the report

    // Asks where to save, then writes the PDF. False when cancelled or failed (the failure shown).
    bool SavePdf(const QString& path = {});

    // Closing is possible once the report is prepared and while no print runs.
    void reject() override;

    // The wheel over the pages: (wheel delta x zoom / 250) positions, at least 1; past the end of
    // a page the next one comes in from its start, past the top the previous one from its end.
    void ScrollByWheel(int delta);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintPages(QPrinter* printer);
    void showState();
    void print();
    void closed();

    ReportDocument m_document;
    std::unique_ptr<QPrinter> m_printer;
    bool m_prepared = false;
    bool m_printing = false;
};

// Shows `document` in the preview window, modally, with `owner` disabled meanwhile; the focus
// returns to the owner afterwards.
void ShowReportPreview(const ReportDocument& document, QWidget* owner);
// What previews and prints see of a report: the interface translation sets its labels in the
// chosen language. Unset: the report as built.
void SetReportTranslator(std::function<ReportDocument(const ReportDocument&)> translator);

// Where Save as PDF starts (`start`) and what it reports of a saved file (`remember`), so that
// reports share the folder the program keeps for its files. Unset: the documents folder.
struct TReportFolder {
    std::function<QString()> start;
    std::function<void(const QString& file)> remember;
};
void SetReportFolder(TReportFolder folder);

// The shared print operation: message 16 when no printer is installed; otherwise the print dialog
// (one copy, all pages, pages 1 to the page count) and printing. True when printed.
bool PrintReport(const ReportDocument& document, QWidget* owner);
