// Tab through a table: cell by cell, and out of the table at its ends instead of wrapping.
#include "ui/TableTabbing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(TableTabbing, TabStepsThroughTheCellsAndLeavesAtTheEnds)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* table = new QTableWidget(2, 3, &window);
    auto* after = new QPushButton(QStringLiteral("Close"), &window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(table), static_cast<QWidget*>(after)}) layout->addWidget(w);
    // Hiding column 2 lets the test check that Tab skips hidden columns.
    table->setColumnHidden(2, true);  // the last column the user sees is column 1
    // Installs the Tab handling under test on this table.
    LetTabLeaveTable(table);
    window.show();
    // Key clicks reach focus only in an active window, so activation is awaited before any key is
    // sent.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    table->setFocus();
    table->setCurrentCell(0, 0);
    // Sends each key to whichever widget has focus at that moment, so once Tab leaves the table
    // the next key goes to the new focus.
    const auto key = [](int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods); };
    // From (0,0), Tab goes to (0,1), then to (1,0) because column 2 is hidden, then to (1,1). The
    // fourth Tab moves focus to the Close button.
    key(Qt::Key_Tab);
    EXPECT_EQ(table->currentColumn(), 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->currentColumn(), 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(table->currentColumn(), 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab after the last cell leaves the table";
    EXPECT_EQ(table->currentRow(), 1) << "and does not wrap to the first cell";

    table->setFocus();
    table->setCurrentCell(0, 1);
    // From (0,1), Shift+Tab goes to (0,0), and the next one moves focus to the line edit above the
    // table.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(table->currentColumn(), 0);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before) << "Shift+Tab before the first cell leaves the table";
}
