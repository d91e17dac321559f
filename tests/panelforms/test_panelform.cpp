// The page control every panel form shares, as a keyboard and screen-reader user meets it.
#include "panelforms/PanelForm.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A scrolling page is no stop of its own in the tab chain and carries its tab's caption as name.
TEST(PanelForm, ScrollingPagesAreNamedAndTakeNoFocus)
{
    TPanelForm form;
    auto* first = new QLineEdit;
    first->setObjectName(QStringLiteral("first"));
    form.GeneralBox->widget()->layout()->addWidget(first);
    auto* zones = new QScrollArea;
    auto* inner = new QWidget;
    auto* second = new QLineEdit(inner);
    zones->setWidget(inner);
    form.Panes->addTab(zones, QStringLiteral("&Zones"));
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    for (QScrollArea* page : {form.GeneralBox, zones}) {
        EXPECT_EQ(page->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(page)->text(QAccessible::Name).isEmpty());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(zones)->text(QAccessible::Name), QStringLiteral("Zones"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.GeneralBox)->text(QAccessible::Name), QStringLiteral("General"));

    // Back from the page's first field goes to the tab list, not to the page's frame.
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.Panes->tabBar()));
    Q_UNUSED(second);
}
