#pragma once
// Lays a report out on A4 portrait pages and paints it on a paged device: the PDF writer, a
// printer, or the preview's printer. Every page has the page header (the report's caption and
// the page number) and the page footer (date and time of printing); the first page has the title
// band; the column headings head every page. Texts wider than their column wrap, never cut.
//
// Needs a QGuiApplication (fonts); no widgets.

#include "core/ReportDocument.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// The page layout every report uses: A4 portrait, 15 mm margins.
void SetReportPageLayout(QPagedPaintDevice& device);

// Paints `document` with `painter`, which is active on `device`; starts new pages on the device
// as the lines need them. Returns the number of pages painted.
int PaintReport(const ReportDocument& document, QPainter& painter, QPagedPaintDevice& device,
                const QDateTime& printedAt = QDateTime::currentDateTime());

// Writes `document` as a PDF file (fonts embedded), replacing `path` only once it is complete.
// Returns an empty text, or why the file could not be written.
QString WriteReportPdf(const ReportDocument& document, const QString& path,
                       const QDateTime& printedAt = QDateTime::currentDateTime());
