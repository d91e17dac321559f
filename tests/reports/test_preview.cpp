// The print preview window and the shared print operation.
#include "core/MessageTexts.h"
#include "reports/PreviewWindow.h"
#include "ui/MessageBoxes.h"
#include "tests/support/NextModalWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QGraphicsView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

ReportDocument longList()
{
    QList<ReportLine> lines;
    for (int r = 1; r <= 150; ++r) lines << ReportLine{QStringLiteral("Row %1").arg(r), QString::number(r)};
    return ParameterListReport(lines, "Tarvex", "Site 42", "S5.02.06");
}

} // namespace

TEST(Preview, ControlsWaitForThePreparedReport)
{
    TfrmPreview preview(longList());
    preview.show();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Vovavu Dorezevire Preview"));
    EXPECT_FALSE(preview.PrintBtn->isEnabled());
    EXPECT_FALSE(preview.CloseBtn->isEnabled());
    preview.reject();  // closing waits for the preparation
    EXPECT_TRUE(preview.isVisible());

    preview.Prepare();
    ASSERT_GE(preview.PageCount(), 3);
    for (QWidget* control : {static_cast<QWidget*>(preview.PrintBtn), static_cast<QWidget*>(preview.SaveBtn),
                             static_cast<QWidget*>(preview.CloseBtn), static_cast<QWidget*>(preview.Zoom),
                             static_cast<QWidget*>(preview.PageNo)})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(preview.PageNo->maximum(), preview.PageCount());

    // Zoom from 10 to 150 %, typed or stepped; pages by number, nothing for a page that is not there.
    EXPECT_EQ(preview.Zoom->minimum(), 10);
    EXPECT_EQ(preview.Zoom->maximum(), 150);
    EXPECT_EQ(preview.Zoom->singleStep(), 10);
    preview.Zoom->setValue(50);
    EXPECT_DOUBLE_EQ(preview.Preview->zoomFactor(), 0.5);
    preview.SetZoom(400);
    EXPECT_DOUBLE_EQ(preview.Preview->zoomFactor(), 1.5);
    preview.FitPage();
    EXPECT_EQ(preview.Preview->zoomMode(), QPrintPreviewWidget::FitInView);
    preview.FitWidth();
    EXPECT_EQ(preview.Preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
    preview.PageNo->setValue(2);
    EXPECT_EQ(preview.Preview->currentPage(), 2);
    preview.ShowPage(preview.PageCount() + 1);
    EXPECT_EQ(preview.Preview->currentPage(), 2);

    preview.reject();
    EXPECT_FALSE(preview.isVisible());
}

TEST(Preview, SavesThePreviewedReportAsPdf)
{
    QTemporaryDir dir;
    TfrmPreview preview(longList());
    preview.Prepare();
    const QString pdf = dir.filePath("list.pdf");
    ASSERT_TRUE(preview.SavePdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

// Save as PDF starts in the folder the program keeps, offers the report's name, tells the
// program's folder memory where it saved, and says so in the window.
TEST(Preview, SaveAsPdfStartsInTheKeptFolderAndSaysWhereItSaved)
{
    QTemporaryDir dir;
    const QString kept = QDir(dir.path()).absoluteFilePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(kept));
    QStringList remembered;
    SetReportFolder({[&] { return kept; }, [&](const QString& file) { remembered << file; }});
    TfrmPreview preview(longList());
    preview.show();
    preview.Prepare();
    EXPECT_FALSE(preview.SavedLbl->isVisible());
    QString startedIn, offered;
    OnNextModalWindow<QFileDialog>(&preview, [&](QFileDialog* dialog) {
        startedIn = dialog->directory().absolutePath();
        offered = dialog->selectedFiles().value(0);
        QMetaObject::invokeMethod(dialog, "accept");  // the offered name, as the user takes it
    });
    ASSERT_TRUE(preview.SavePdf());
    SetReportFolder({});
    EXPECT_EQ(startedIn, kept);
    EXPECT_EQ(QFileInfo(offered).absolutePath(), kept);
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("Tarvex Parameter List.pdf"));
    EXPECT_TRUE(QFile::exists(offered));
    EXPECT_EQ(remembered, QStringList{offered});
    EXPECT_TRUE(preview.SavedLbl->isVisible());
    EXPECT_TRUE(preview.SavedLbl->text().contains(QDir::toNativeSeparators(offered))) << preview.SavedLbl->text().toStdString();
    preview.reject();
}

TEST(Preview, PrintingWithoutAPrinterSaysSo)
{
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    QStringList shown;
    SetMessageBoxHook([&](const QString& text, int) {
        shown << text;
        return 1;
    });
    EXPECT_FALSE(PrintReport(longList(), nullptr));
    SetMessageBoxHook({});
    EXPECT_EQ(shown, QStringList{MessageText(16)});
}

// A picture of the preview for a look: --gtest_also_run_disabled_tests with PREVIEW_SHOT=FILE.png.
TEST(Preview, DISABLED_Screenshot)
{
    TfrmPreview preview(longList());
    preview.resize(1000, 760);
    preview.show();
    preview.Prepare();
    preview.grab().save(qEnvironmentVariable("PREVIEW_SHOT", "preview.png"));
}

// The owner is disabled while its preview is open, the preview itself is usable, and the owner is
// enabled again when the preview closes.
TEST(Preview, OwnerIsDisabledWhileItsPreviewIsOpen)
{
    QWidget owner;
    owner.show();
    bool ownerEnabled = true, previewEnabled = false, printEnabled = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<TfrmPreview*>(QApplication::activeModalWidget());
        if (!preview || !preview->Prepared()) return;
        user.stop();
        ownerEnabled = owner.isEnabled();
        previewEnabled = preview->isEnabled() && preview->CloseBtn->isEnabled();
        printEnabled = preview->PrintBtn->isEnabled();
        preview->CloseBtn->click();
    });
    user.start();
    ShowReportPreview(longList(), &owner);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(previewEnabled);
    EXPECT_TRUE(printEnabled);
    EXPECT_TRUE(owner.isEnabled());
}

// The wheel scrolls by (delta x zoom / 250) positions, and over a page's end turns to the next
// page (from its start) or back to the previous one; a typed page or zoom applies when complete,
// a page 0 or a text that is no number is ignored, and an emptied box gets its value back.
TEST(Preview, WheelTypedPageAndZoom)
{
    TfrmPreview preview(longList());
    preview.resize(900, 700);
    preview.show();
    preview.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    preview.Prepare();
    ASSERT_GE(preview.PageCount(), 3);
    preview.SetZoom(100);
    preview.ShowPage(1);
    auto* view = preview.Preview->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    const auto wheel = [&](int delta) {
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    const int start = bar->value();
    wheel(-120);
    EXPECT_EQ(bar->value(), start + 120 * 100 / 250);
    wheel(-1);
    EXPECT_EQ(bar->value(), start + 120 * 100 / 250 + 1) << "at least one position";
    wheel(120);
    EXPECT_EQ(bar->value(), start + 1);
    preview.SetZoom(50);
    const int half = bar->value();
    wheel(-120);
    EXPECT_EQ(bar->value(), half + 120 * 50 / 250);

    preview.SetZoom(100);
    preview.ShowPage(1);
    int turns = 0;
    while (preview.Preview->currentPage() == 1 && turns++ < 200) wheel(-120);
    EXPECT_EQ(preview.Preview->currentPage(), 2);
    EXPECT_EQ(preview.PageNo->value(), 2);
    turns = 0;
    while (preview.Preview->currentPage() == 2 && turns++ < 200) wheel(120);
    EXPECT_EQ(preview.Preview->currentPage(), 1) << "back over the top of page 2";
    EXPECT_EQ(preview.PageNo->value(), 1);

    const auto type = [](QSpinBox* box, const QString& text) {
        box->setFocus();
        QLineEdit* line = box->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    };
    type(preview.Zoom, QStringLiteral("70"));
    EXPECT_DOUBLE_EQ(preview.Preview->zoomFactor(), 0.7);
    type(preview.PageNo, QStringLiteral("3"));
    EXPECT_EQ(preview.Preview->currentPage(), 3);
    type(preview.PageNo, QStringLiteral("0"));
    EXPECT_EQ(preview.Preview->currentPage(), 3);
    type(preview.PageNo, QStringLiteral("x"));
    EXPECT_EQ(preview.Preview->currentPage(), 3);
    QLineEdit* pageText = preview.PageNo->findChild<QLineEdit*>();
    preview.PageNo->setFocus();
    pageText->clear();
    preview.CloseBtn->setFocus();  // leaving the emptied box
    EXPECT_EQ(pageText->text(), QStringLiteral("3"));
    EXPECT_EQ(preview.Preview->currentPage(), 3);

    preview.CloseBtn->click();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.Preview->currentPage(), 1) << "a closed preview returns to page 1";
}
