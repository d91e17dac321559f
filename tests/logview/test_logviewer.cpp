// The event log viewer over a data module's log: rows with the open form's names, the filter box
// and the timeline chart (mouse and keys), Escape, Save As, the buttons waiting for the report,
// the empty log and the reload after a new upload.
#include "core/ReportDocument.h"
#include "tests/support/QtPrinters.h"
#include "core/DataModule.h"
#include "core/DynForms.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "logview/LogTimeline.h"
#include "logview/LogViewer.h"
#include "panelforms/WLess10Form.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"
#include "tests/support/AccessibilityFaults.h"
#include "tests/support/ClippedTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A type 10 record: report bits, code, n, d, on `day` of November 2026 at hh:mm.
QByteArray record(int report, int code, int n, int d, int day, int hour, int minute)
{
    const quint64 bits = quint64(report) | quint64(code) << 14 | quint64(n) << 22 | quint64(d) << 30 |
                         quint64(minute) << 38 | quint64(hour) << 44 | quint64(day) << 49 | quint64(11) << 54 |
                         quint64(26) << 58;
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}
const QByteArray kTrailer("\x05\x02\x00\x00\x00\x00\x00\x00", 8);

class LogViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        InternalMode = USEdition = false;
        SetMessageBoxHook([this](const QString& text, int) {
            shown << text;
            return int(AnswerOk);
        });
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        maps = CreateParamMaps(&owner, *data);
        data->PanelType = 10;
        data->PanelVersion = QStringLiteral("S5.02.06");
        data->SetUpImagesForType();
        data->ParData->allocateBuffer(4096);
        data->Temp->allocateBuffer();
        // The open version-10 form names zone 2 and user 1.
        RegisterWLess10Form(data->DynFormServ(), maps, *data);
        data->ShowDynForm(QStringLiteral("panWLess_10"), 2);
        auto* form = qobject_cast<TpanWLess_10*>(data->DynFormServ().form(QStringLiteral("panWLess_10")));
        form->LoadData(data->PanelVersion);
        QString zone = QStringLiteral("BACK DOOR"), user = QStringLiteral("ALICE");
        maps.wle10->Row("ZoLCD").UpdValues(zone, 2, 'W');
        maps.wle10->Row("UserName").UpdValues(user, 1, 'W');
        RegisterLogViewer(data->DynFormServ(), *data, maps);
    }
    void TearDown() override
    {
        data->ShowDynForm(QStringLiteral("lgvWLess_6"), 3);
        data->ShowDynForm(QStringLiteral("panWLess_10"), 3);
        SetMessageBoxHook({});
    }
    void setLog(const QByteArray& bytes)
    {
        data->Log->Length = int(bytes.size()) / 8;
        data->Log->setBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    }
    TlgvWLess_6* open()
    {
        data->ShowDynForm(QStringLiteral("lgvWLess_6"), 2);
        auto* viewer = qobject_cast<TlgvWLess_6*>(data->DynFormServ().form(QStringLiteral("lgvWLess_6")));
        viewer->show();
        QTest::qWait(20);  // the first activation decodes
        return viewer;
    }
    static QStringList column(const TlgvWLess_6& viewer, int col)
    {
        QStringList texts;
        const QAbstractItemModel* model = viewer.Table()->model();
        for (int r = 0; r < model->rowCount(); ++r) texts << model->index(r, col).data().toString();
        return texts;
    }

    QObject owner;
    std::unique_ptr<TData1> data;
    ParamMapSet maps;
    QStringList shown;
};

TEST_F(LogViewer, ShowsTheRowsWithTheFormsNamesAndFiltersByTextChartAndEscape)
{
    setLog(record(1, 3, 2, 0, 2, 9, 15) + record(0, 13, 1, 0, 2, 18, 0) + record(3, 103, 2, 0x85, 3, 1, 2) +
           record(0, 16, 1, 0, 4, 7, 30) + kTrailer);
    TlgvWLess_6* viewer = open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(viewer->windowTitle().startsWith(QStringLiteral("View Log - Log Uploaded: ")));
    EXPECT_EQ(column(*viewer, 2), (QStringList{"ALARM", "FULL ARM", "HEAT ALARM: -5 C", "DISARMED"}));
    EXPECT_EQ(column(*viewer, 3), (QStringList{"Zone 2 - BACK DOOR", "User 1 - ALICE", "Zone 2 - BACK DOOR", "User 1 - ALICE"}));
    EXPECT_EQ(column(*viewer, 4), (QStringList{"Reported", "Not Reported", "Failed", "Not Reported"}));
    EXPECT_EQ(viewer->CountLabel()->text(), QStringLiteral("4 events"));

    // Typing filters as it goes (any case), Escape clears.
    QTest::keyClicks(viewer->FilterBox(), "back d");
    EXPECT_EQ(column(*viewer, 0), (QStringList{"1", "3"}));
    EXPECT_EQ(viewer->CountLabel()->text(), QStringLiteral("2 of 4 events"));
    QTest::keyClick(viewer->FilterBox(), Qt::Key_Escape);
    EXPECT_TRUE(viewer->FilterBox()->text().isEmpty());
    EXPECT_EQ(viewer->Table()->model()->rowCount(), 4);

    // The chart: three days; a click on the first day's user part shows that day's user events.
    TLogTimeline* chart = viewer->Timeline();
    ASSERT_EQ(chart->days().size(), 3u);
    EXPECT_EQ(chart->days()[0].counts[0], 1);  // zone
    EXPECT_EQ(chart->days()[0].counts[1], 1);  // user
    viewer->resize(700, 500);
    QTest::qWait(10);
    // Find the user part of the first bar by its colour.
    const QImage picture = chart->grab().toImage();
    QPoint userPart(-1, -1);
    for (int y = 0; y < picture.height() && userPart.x() < 0; ++y)
        for (int x = 0; x < picture.width() / 3; ++x)
            if (picture.pixelColor(x, y) == TLogTimeline::classColor(1) && y > chart->fontMetrics().height() + 8) {
                userPart = QPoint(x + 1, y + 2);
                break;
            }
    ASSERT_GE(userPart.x(), 0);
    QTest::mouseClick(chart, Qt::LeftButton, {}, userPart);
    EXPECT_EQ(column(*viewer, 0), QStringList{"2"});
    EXPECT_TRUE(viewer->CountLabel()->text().startsWith(QStringLiteral("1 of 4 events (")));

    // Keyboard: Escape clears; on the chart, End goes to the last day and Enter filters to it.
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_EQ(viewer->Table()->model()->rowCount(), 4);
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_End);
    QTest::keyClick(chart, Qt::Key_Return);
    EXPECT_EQ(column(*viewer, 0), QStringList{"4"});
    EXPECT_FALSE(chart->accessibleDescription().isEmpty());
    EXPECT_EQ(chart->accessibleName(), QStringLiteral("Events per day"));
    EXPECT_EQ(viewer->FilterBox()->accessibleName(), QStringLiteral("Filter log rows"));
    // A screen reader reads the chart's value, the bar part under the keyboard, as its text too;
    // the viewer is announced as a window with every control named.
    QAccessibleInterface* chartFace = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(chartFace, nullptr);
    EXPECT_EQ(chartFace->text(QAccessible::Value), chart->accessibleDescription());
    ASSERT_NE(chartFace->textInterface(), nullptr);
    EXPECT_EQ(chartFace->textInterface()->text(0, chartFace->textInterface()->characterCount()), chart->accessibleDescription());
    EXPECT_TRUE(chartFace->text(QAccessible::Value).contains(QStringLiteral(" events of ")))
        << chartFace->text(QAccessible::Value).toStdString();
    const QStringList faults = AccessibilityFaults(viewer);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    // Save As writes the shown rows with their numbers in the whole log.
    QTemporaryDir dir;
    viewer->AskSaveFileName = [&] { return dir.filePath("rows"); };
    viewer->findChild<QPushButton*>("SaveBtn")->click();
    QFile saved(dir.filePath("rows.csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // heading, one row, the end
    EXPECT_TRUE(lines[1].startsWith("4")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("DISARMED,User 1 - ALICE,Not Reported\r") || lines[1].endsWith("DISARMED;User 1 - ALICE;Not Reported\r"))
        << lines[1].toStdString();
    // The rows name users and zones: the file is the owner's alone.
    EXPECT_EQ(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Preview and Print hand the shown rows to the log report.
    QList<bool> asked;
    viewer->ShowLogReport = [&](bool print) { asked << print; };
    for (const char* name : {"Preview", "Print"}) {
        auto* button = viewer->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        button->click();
    }
    EXPECT_EQ(asked, (QList<bool>{false, true}));
    const QList<LogListRow> rows = LogListRowsOf(viewer->DecodedLog(), &viewer->ShownRows());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].number, "4");
    EXPECT_EQ(rows[0].event, "DISARMED");
    EXPECT_EQ(rows[0].source, "User 1 - ALICE");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();

    // Escape clears what is filtered; with nothing filtered it closes the viewer.
    const QPointer<TlgvWLess_6> stillOpen = viewer;
    QTest::keyClick(viewer->FilterBox(), Qt::Key_Escape);
    ASSERT_TRUE(stillOpen && stillOpen->isVisible());
    EXPECT_EQ(viewer->Table()->model()->rowCount(), 4);
    QTest::keyClick(viewer->FilterBox(), Qt::Key_Escape);
    EXPECT_TRUE(!stillOpen || !stillOpen->isVisible());
}

TEST_F(LogViewer, TrailerOnlySaysTheLogIsEmptyAndAReloadShowsTheNewLog)
{
    setLog(kTrailer);
    TlgvWLess_6* viewer = open();
    EXPECT_EQ(shown, QStringList{MessageText(52)});
    EXPECT_EQ(viewer->Table()->model()->rowCount(), 0);

    setLog(record(0, 28, 1, 0, 5, 6, 0) + kTrailer);
    viewer->RequestReload();
    QTest::qWait(20);
    EXPECT_EQ(column(*viewer, 2), QStringList{"AC LOSS"});
    EXPECT_EQ(column(*viewer, 3), QStringList{"Control Panel"});
}

TEST_F(LogViewer, LongLogsDecodeAndFillQuickly)
{
    QByteArray log;
    for (int i = 0; i < 65535; ++i) log += record(i % 4, (i * 7) % 118, i % 34, 0, 1 + i % 28, i % 24, i % 60);
    setLog(log + kTrailer);
    QElapsedTimer timer;
    timer.start();
    TlgvWLess_6* viewer = open();
    EXPECT_GT(viewer->Table()->model()->rowCount(), 50000);
    EXPECT_LT(timer.elapsed(), 10000);  // generous: the bench measures the real figure
}

// Pictures of the viewer for review (run again with QT_SCALE_FACTOR=1.5 for 144 dpi): a full
// log, the table filtered by text, and a day and class chosen on the chart. No text is clipped.
TEST_F(LogViewer, Screenshots)
{
    QByteArray log;
    const int steps[][5] = {{13, 1, 0, 1, 0}, {16, 1, 0, 1, 0}, {3, 2, 0, 0b1101, 0}, {23, 1, 0, 1, 0}, {7, 2, 0, 1, 0},
                            {28, 1, 0, 0b1111, 0}, {29, 1, 0, 1, 0}, {103, 2, 48, 0b0101, 0}, {14, 0x41, 0, 1, 0},
                            {53, 7, 21, 0b10, 0}, {0, 1, 0, 0, 1}, {71, 18, 0, 0, 0}, {44, 1, 0, 0b1001, 0}};
    for (int i = 0; i < 60; ++i) {
        const int* s = steps[(i * 5) % std::size(steps)];
        log += record(s[4] ? 1 << 13 : s[3], s[0], s[1], s[2], 2 + i / 8, 6 + (i * 7) % 17, (i * 13) % 60);
    }
    setLog(log + kTrailer);
    TlgvWLess_6* viewer = open();
    viewer->resize(820, 600);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    auto save = [&](const char* name) {
        QTest::qWait(30);
        const QPixmap picture = viewer->grab();
        EXPECT_TRUE(picture.save(folder + u'/' + QLatin1String(name) + QStringLiteral("-x") + scale + QStringLiteral(".png")));
        const QStringList clipped = ClippedTexts(viewer);
        EXPECT_TRUE(clipped.isEmpty()) << name << ": " << clipped.join("; ").toStdString();
    };
    save("logviewer-full");
    QTest::keyClicks(viewer->FilterBox(), "alarm");
    save("logviewer-filtered");
    QTest::keyClick(viewer->FilterBox(), Qt::Key_Escape);
    viewer->Timeline()->setFocus();
    QTest::keyClick(viewer->Timeline(), Qt::Key_Right);
    QTest::keyClick(viewer->Timeline(), Qt::Key_Return);
    EXPECT_TRUE(viewer->Timeline()->chosenDate().isValid());
    save("logviewer-chart-chosen");
}

// Internal mode: seconds and channel letters, the trailer's versions in the title, and the module
// signatures under the ">>" button.
TEST_F(LogViewer, InternalModeShowsVersionsChannelsAndModuleSignatures)
{
    InternalMode = true;
    QByteArray names(992, char(0xFF));
    names.replace(512, 15, QByteArray("CP\x05\x02\x06\x45\x4E\x47\x01\x02\xFF\x10\x20\x01\x23", 15));
    names.replace(22, 10, "1234567890");
    data->Names->setBuffer(reinterpret_cast<const uint8_t*>(names.constData()), int(names.size()));
    setLog(record(0b00'11'01, 3, 2, 0, 2, 9, 15) + record(0, 61, 0x01, 0, 2, 9, 16) + record(0, 49, 1, 0, 2, 9, 17) + kTrailer);
    TlgvWLess_6* viewer = open();
    EXPECT_TRUE(viewer->windowTitle().endsWith(QStringLiteral(" CP:005.02"))) << viewer->windowTitle().toStdString();
    EXPECT_EQ(column(*viewer, 4).value(0), QStringLiteral("Rep RFNNNN"));
    EXPECT_TRUE(column(*viewer, 1).value(0).endsWith(QStringLiteral(":0")));
    EXPECT_EQ(viewer->Table()->model()->rowCount(), 3);  // nothing is filtered
    auto* toggle = viewer->findChild<QPushButton*>("DevSignShowBut");
    ASSERT_TRUE(toggle && toggle->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral(">>"));
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("<<"));
    auto* serial = viewer->findChild<QLabel*>("ProdSNLbl");
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->text(), QStringLiteral("Prod. SN:    1234567890"));
    viewer->resize(820, 640);
    QTest::qWait(30);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(viewer->grab().save(folder + QStringLiteral("/logviewer-internal-x") +
                                    qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) + QStringLiteral(".png")));
    InternalMode = false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
