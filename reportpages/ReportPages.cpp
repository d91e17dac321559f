/*
 * Paints a ReportDocument page by page with one PagePainter per run. The constructor divides the
 * page width into columns, then paint() walks the rows, measuring each with the same fonts and
 * flags it draws with. It starts a new page with header, footer and column headings whenever the
 * next row, or a group heading with what must follow it, would pass the footer's limit. The
 * running position m_y is the state all helpers share, so each helper must advance it by exactly
 * what it drew. WriteReportPdf paints into an in-memory PDF and hands the bytes to WriteWholeFile.
 */
#include "reportpages/ReportPages.h"

#include "core/SaveFile.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

namespace {

// The report font: a face with Latin, Hebrew and Cyrillic letters, then one with Chinese.
QFont reportFont(qreal points, bool bold = false)
{
    QFont font;
    // Qt falls back along this family list for characters the first family lacks.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun")});
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);  // no ligatures: the PDF's text reads back as written
    return font;
}

// Shared by measuring and drawing, so a cell's measured height is the height it is drawn in.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

class PagePainter {
public:
    PagePainter(const ReportDocument& document, QPainter& painter, QPagedPaintDevice& device, const QDateTime& printedAt)
        : m_doc(document), m_p(painter), m_device(device), m_printedAt(printedAt)
    {
        const QRect page = painter.viewport();
        m_width = page.width();
        m_height = page.height();
        // The spacing unit for all padding is 35% of a 9-point line, measured at the device's own
        // resolution, so it scales with the printer or the 300 dpi PDF.
        m_gap = QFontMetricsF(reportFont(9), &device).height() * 0.35;
        qreal left = 0;
        // There are as many columns as the longer of widths and column names. A missing share
        // defaults to an equal split: no widths and 4 names give each column a quarter of the
        // width, with left edges at 0, w/4, w/2 and 3w/4.
        const qsizetype columns = std::max<qsizetype>(document.widths.size(), document.columns.size());
        for (qsizetype c = 0; c < columns; ++c) {
            const qreal share = document.widths.value(c, 1.0 / qreal(columns));
            m_columns.append({left, share * m_width});
            left += share * m_width;
        }
    }

    int paint()
    {
        // Only the first page gets the title band; later pages get header, footer and column
        // headings only.
        startPage();
        titleBand();
        columnHeadings();
        for (qsizetype i = 0; i < m_doc.rows.size(); ++i) {
            const ReportRow& row = m_doc.rows[i];
            const qreal height = rowHeight(row);
            // The break tests the room the row's whole group needs, but m_y then advances only by
            // this row's own height, so each following heading is tested again in its turn.
            if (m_y + keptTogether(i) > m_bottom) {
                m_device.newPage();
                startPage();
                columnHeadings();
            }
            paintRow(row);
            m_y += height;
        }
        // m_page grows with each startPage, so it equals the number of pages painted, at least 1.
        return m_page;
    }

private:
    // The texts of a row and the rectangles they take, from the top of the row.
    qreal cellHeight(const QString& text, qreal width, const QFont& font) const
    {
        // Measuring sets the painter's font as a side effect; the drawing code sets its font again
        // before it draws.
        m_p.setFont(font);
        // The 1e6 height lets word wrap run freely. An empty text is measured as a space, so an
        // empty cell still takes one line.
        return m_p.boundingRect(QRectF(0, 0, width - m_gap, 1e6), kTextFlags, text.isEmpty() ? QStringLiteral(" ") : text)
            .height();
    }

    // The room row `first` needs on its page: a group heading stays with the headings under it
    // and their first detail line, rather than stand alone at the foot of a page.
    qreal keptTogether(qsizetype first) const
    {
        // Sums heights from `first` up to and including the first non-heading row. Heading,
        // heading, detail gives all three heights; a detail row alone gives just its own.
        qreal height = 0;
        for (qsizetype i = first; i < m_doc.rows.size(); ++i) {
            height += rowHeight(m_doc.rows[i]);
            if (!m_doc.rows[i].heading) break;
        }
        return height;
    }

    qreal rowHeight(const ReportRow& row) const
    {
        // A heading spans the full width in bold and gets m_gap above it, which paintRow matches
        // by drawing at m_y + m_gap.
        if (row.heading) return cellHeight(row.cells.value(0), m_width, reportFont(9, true)) + m_gap;
        // A detail row is as tall as its tallest wrapped cell; columns without a cell count as
        // empty.
        qreal height = 0;
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            height = std::max(height, cellHeight(row.cells.value(c), m_columns[c].second, reportFont(9)));
        return height;
    }

    void paintRow(const ReportRow& row)
    {
        if (row.heading) {
            m_p.setFont(reportFont(9, true));
            m_p.drawText(QRectF(0, m_y + m_gap, m_width, 1e6), kTextFlags, row.cells.value(0));
            return;
        }
        m_p.setFont(reportFont(9));
        // Each cell is drawn m_gap narrower than its column, as cellHeight measured it, which
        // leaves the space between neighbouring columns.
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            m_p.drawText(QRectF(m_columns[c].first, m_y, m_columns[c].second - m_gap, 1e6), kTextFlags, row.cells.value(c));
    }

    // Page header and footer; the detail lines then go between them.
    void startPage()
    {
        ++m_page;
        m_p.setPen(Qt::black);
        const QFont font = reportFont(8);
        const qreal line = QFontMetricsF(font, &m_device).height();
        m_p.setFont(font);
        // The caption stands in for an empty page header.
        m_p.drawText(QRectF(0, 0, m_width * 0.7, line), Qt::AlignLeft | Qt::AlignVCenter,
                     m_doc.pageHeader.isEmpty() ? m_doc.caption : m_doc.pageHeader);
        m_p.drawText(QRectF(m_width * 0.7, 0, m_width * 0.3, line), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Page %1").arg(m_page));
        m_p.drawLine(QPointF(0, line + m_gap / 2), QPointF(m_width, line + m_gap / 2));
        m_y = line + m_gap * 2;

        // The footer text takes the last line of the page. m_bottom keeps one and a half gaps free
        // above its rule, and paint breaks pages against it.
        const qreal footer = m_height - line;
        m_p.drawLine(QPointF(0, footer - m_gap / 2), QPointF(m_width, footer - m_gap / 2));
        m_p.drawText(QRectF(0, footer, m_width, line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Printed: %1").arg(QLocale::c().toString(m_printedAt, QStringLiteral("yyyy-MM-dd HH:mm"))));
        m_bottom = footer - m_gap * 1.5;
    }

    void titleBand()
    {
        const QFont title = reportFont(14, true);
        m_p.setFont(title);
        const qreal titleHeight = cellHeight(m_doc.caption, m_width, title);
        m_p.drawText(QRectF(0, m_y, m_width, titleHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     m_doc.caption);
        m_y += titleHeight + m_gap * 2;
        const qreal labelWidth = m_width * 0.25;
        // Each field is a bold label in the first quarter of the width and its value in the rest;
        // the line takes the taller of the two wrapped heights.
        for (const auto& [label, value] : m_doc.fields) {
            const qreal height = std::max(cellHeight(label, labelWidth, reportFont(9, true)),
                                          cellHeight(value, m_width - labelWidth, reportFont(9)));
            m_p.setFont(reportFont(9, true));
            m_p.drawText(QRectF(0, m_y, labelWidth - m_gap, height), kTextFlags, label);
            m_p.setFont(reportFont(9));
            m_p.drawText(QRectF(labelWidth, m_y, m_width - labelWidth, height), kTextFlags, value);
            m_y += height;
        }
        m_y += m_gap * 2;
    }

    void columnHeadings()
    {
        // Without column names, no heading line and no rule are drawn on any page.
        if (m_doc.columns.isEmpty()) return;
        const ReportRow headings{m_doc.columns, false};
        const QFont bold = reportFont(9, true);
        qreal height = 0;
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            height = std::max(height, cellHeight(m_doc.columns.value(c), m_columns[c].second, bold));
        m_p.setFont(bold);
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            m_p.drawText(QRectF(m_columns[c].first, m_y, m_columns[c].second - m_gap, height), kTextFlags,
                         m_doc.columns.value(c));
        m_y += height + m_gap / 2;
        m_p.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_y += m_gap / 2;
    }

    const ReportDocument& m_doc;
    QPainter& m_p;
    QPagedPaintDevice& m_device;
    QDateTime m_printedAt;
    qreal m_width = 0, m_height = 0, m_gap = 0;
    qreal m_y = 0, m_bottom = 0;
    int m_page = 0;
    QList<std::pair<qreal, qreal>> m_columns;  // left edge and width of each detail column
};

} // namespace

void SetReportPageLayout(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
}

int PaintReport(const ReportDocument& document, QPainter& painter, QPagedPaintDevice& device, const QDateTime& printedAt)
{
    return PagePainter(document, painter, device, printedAt).paint();
}

QString WriteReportPdf(const ReportDocument& document, const QString& path, const QDateTime& printedAt)
{
    // Returns an error text instead of painting when the running application is not a
    // QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("Writing a PDF needs a GUI application for its fonts.");
    // The pages are made in memory and written as any other output: the path is checked (no
    // planted link, no device or pipe), and a new file is the owner's alone, since a report holds
    // every user's pass code.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Vantor"));
        // At 300 dpi the device units are fine enough for print; m_gap and every measurement
        // follow from this resolution.
        writer.setResolution(300);
        SetReportPageLayout(writer);
        QPainter painter;
        // If the painter cannot start, nothing is written and `path` stays untouched.
        if (!painter.begin(&writer)) return QStringLiteral("The PDF writer could not start.");
        PaintReport(document, painter, writer, printedAt);
        painter.end();
    }
    QString error;
    if (!WriteWholeFile(path, pdf.data(), &error, false, true)) return error;
    return {};
}
