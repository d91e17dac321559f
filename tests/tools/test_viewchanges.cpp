// The "View Changes" window over a loaded type 10 panel whose image was edited.
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/ReportWalk.h"
#include "core/WLe10Layout.h"
#include "tests/core/LoadedWLe6Panel.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TabWalk.h"
#include "tools/ViewChanges.h"
#include "ui/MessageBoxes.h"

#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ViewChangesWindow : public ::testing::Test {
protected:
    ViewChangesWindow() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        data.PanelType = ptWLe10;
        data.PanelVersion = QStringLiteral("S5.02.06");
        data.PanelModelName = QStringLiteral("WL-10");
        data.ParData->allocateBuffer(4096);
        data.Temp->allocateBuffer();
        LoadWLe10(maps, data, state, {});
        AfterLoadWLe10(maps, data, state);
        data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096);
        SetMessageBoxHook([this](const QString& text, int) {
            shown << text;
            return 1;
        });
    }
    ~ViewChangesWindow() override { SetMessageBoxHook({}); }

    std::unique_ptr<TfrmViewChanges> create()
    {
        const ViewChangesSource source{data, maps.wle10, HostedReportForm(maps, data, state), QStringLiteral("CP 1234")};
        return std::unique_ptr<TfrmViewChanges>(CreateViewChanges(source));
    }
    // The window's rows as "item|A|B".
    static QStringList rows(const TfrmViewChanges& window)
    {
        QStringList out;
        for (int i = 0; i < window.Lines->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window.Lines->topLevelItem(i);
            out << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
        }
        return out;
    }
    void write(const char* row, int item, const QString& text)
    {
        QString value = text;
        maps.wle10->Row(QLatin1String(row)).UpdValues(value, item, 'W');
    }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
    WLe10State state;
    QStringList shown;
};

} // namespace

TEST_F(ViewChangesWindow, ShowsEachChangedFieldUnderItsGroup)
{
    TParameter& callTimeout = maps.wle10->Row(QStringLiteral("CoCallTOut"));
    TParameter& ackTimeout = maps.wle10->Row(QStringLiteral("CoAckTOut"));
    QString beforeCall, beforeAck;
    callTimeout.UpdValues(beforeCall, 1, 'R');
    ackTimeout.UpdValues(beforeAck, 1, 'R');
    write("CoCallTOut", 1, QStringLiteral("45"));
    write("CoAckTOut", 1, QStringLiteral("30"));
    write("ZoLCD", 3, QStringLiteral("HALL"));

    const auto window = create();
    ASSERT_TRUE(window);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n');
    EXPECT_EQ(window->CurMemFile->text(), QStringLiteral("CP 1234"));
    EXPECT_EQ(window->CPType->text(), QStringLiteral("WL-10"));
    const QStringList lines = rows(*window);
    // Each line as the comparison report prints it: the same walk, names and texts.
    QStringList compared;
    for (const ReportLine& line : ComparisonLines(HostedReportForm(maps, data, state), data, data.ReferenceImage,
                                                  CompareScope::OnlyDifferences))
        compared << line.item + u'|' + line.a + u'|' + line.b;
    EXPECT_EQ(lines, compared);
    // Both zone grids show the descriptor, each under its own group, named by row and column.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^    No. 3 - .*\\|HALL\\|$"))).size(), 2) << lines.join(u'\n').toStdString();
    // One heading for the dialing group, then its two changed fields with the new and old values.
    const qsizetype heading = lines.indexOf(QStringLiteral("Dialing||"));
    ASSERT_GE(heading, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(heading + 1),
              QStringLiteral("    %1|45|%2").arg(callTimeout.ParamName.trimmed(), beforeCall));
    EXPECT_EQ(lines.value(heading + 2),
              QStringLiteral("    %1|30|%2").arg(ackTimeout.ParamName.trimmed(), beforeAck));
    EXPECT_EQ(lines.count(QStringLiteral("Dialing||")), 1);

    // Its comparison report prints the same lines, "(A)" now and "(B)" before.
    const ReportDocument& report = window->Report();
    EXPECT_EQ(report.caption, QStringLiteral("Compare List"));
    EXPECT_EQ(report.columns, (QStringList{"Parameter", "(A)", "(B)"}));
    QStringList printed;
    for (const ReportRow& row : report.rows) printed << row.cells.join(u'|');
    EXPECT_EQ(printed, lines);
    EXPECT_TRUE(window->PreviewBtn->isEnabled());
}

// Tab goes through the list and every button, Close included, in the order they show; Shift+Tab
// goes back the same way.
TEST_F(ViewChangesWindow, TabReachesEveryButtonInScreenOrder)
{
    write("CoCallTOut", 1, QStringLiteral("45"));
    const auto window = create();
    ASSERT_TRUE(window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->Lines->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Lines->hasFocus(); }, 5000));
    QPushButton* close = window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    QList<QWidget*> byScreen{window->PreviewBtn, window->PrintBtn, close};
    std::sort(byScreen.begin(), byScreen.end(), [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    EXPECT_EQ(NamesOf(TabWalk(10)).join(u',').toStdString(), NamesOf(byScreen).join(u',').toStdString()) << "from the list";
    window->Lines->setFocus();
    QList<QWidget*> back(byScreen.rbegin(), byScreen.rend());
    EXPECT_EQ(NamesOf(TabWalk(10, true)).join(u',').toStdString(), NamesOf(back).join(u',').toStdString())
        << "back from the list";
}

TEST_F(ViewChangesWindow, NothingToShow)
{
    EXPECT_FALSE(create());
    EXPECT_EQ(shown, QStringList{MessageText(37)});

    // A changed byte that no shown field holds: the images differ, but no field does.
    shown.clear();
    state.Show(QStringLiteral("DialGrp"), false);
    write("CoCallTOut", 1, QStringLiteral("45"));
    EXPECT_FALSE(create());
    EXPECT_EQ(shown, QStringList{MessageText(99)});
}

// On the type 6/11 form the list names the tone box of a time-out line as the report does, and
// lists exactly what the report lists.
TEST(ViewChangesType11, ListsWhatTheComparisonReportLists)
{
    LoadedWLe6Panel panel(ptWLess11, "S0.70.11", true);
    panel.data.ReferenceImage = panel.image();
    uint8_t* bytes = panel.data.ParData->Buffer();
    bytes[79] = uint8_t((bytes[79] & ~0x07) | ((bytes[79] + 1) & 0x07));  // SyBpExID
    bytes[202] ^= 0x02;                                                  // DeHASch[1]
    SetMessageBoxHook([](const QString&, int) { return 1; });
    const ViewChangesSource source{panel.data, panel.maps.wless, HostedReportForm(panel.maps, panel.data, panel.state),
                                   QStringLiteral("CP 11")};
    const std::unique_ptr<TfrmViewChanges> window(CreateViewChanges(source));
    SetMessageBoxHook({});
    ASSERT_TRUE(window);
    QStringList lines;
    for (int i = 0; i < window->Lines->topLevelItemCount(); ++i) lines << window->Lines->topLevelItem(i)->text(0).trimmed();
    QStringList compared;
    for (const ReportLine& line : ComparisonLines(HostedReportForm(panel.maps, panel.data, panel.state), panel.data,
                                                  panel.data.ReferenceImage, CompareScope::OnlyDifferences))
        compared << line.item.trimmed();
    EXPECT_EQ(lines, compared);
    EXPECT_TRUE(lines.contains(QStringLiteral("Exit Indoor"))) << lines.join(u'\n').toStdString();
}
