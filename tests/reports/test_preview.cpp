// The print preview window and the shared print operation.
#include "core/MessageTexts.h"
#include "reports/PreviewWindow.h"
#include "ui/MessageBoxes.h"

#include <QFile>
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
