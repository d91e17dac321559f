// The page control every panel form shares, as a screen-reader user meets it.
#include "panelforms/PanelForm.h"

#include <QAccessible>
#include <QApplication>
#include <QTabBar>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

// A scrolling page carries its tab's caption as its name.
TEST(PanelForm, ScrollingPagesAreNamed)
{
    TPanelForm form;
    auto* zones = new QScrollArea;
    auto* inner = new QWidget;
    new QLineEdit(inner);
    zones->setWidget(inner);
    form.Panes->addTab(zones, QStringLiteral("&Zones"));
    form.resize(400, 300);
    form.show();

    EXPECT_EQ(QAccessible::queryAccessibleInterface(zones)->text(QAccessible::Name), QStringLiteral("Zones"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.GeneralBox)->text(QAccessible::Name), QStringLiteral("General"));
}

// The page tabs say which page is shown, and pressing a tab through the accessibility interface opens its page unless it is hidden.
// The pages' scroll areas are no stops of their own in the tab chain.
TEST(PanelForm, PageTabsAnnounceTheShownPage)
{
    TPanelForm form;
    auto* zones = new QScrollArea;
    auto* inner = new QWidget;
    auto* first = new QLineEdit(inner);
    new QLineEdit(inner);
    zones->setWidget(inner);
    form.Panes->addTab(zones, QStringLiteral("&Zones"));
    form.Panes->addTab(new QScrollArea, QStringLiteral("Factory"));
    form.Panes->setTabVisible(2, false);
    form.resize(400, 300);
    form.show();

    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(form.Panes->tabBar());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->childCount(), 3);
    const auto selected = [&](int index) { return tabs->child(index)->state().selected; };
    EXPECT_EQ(tabs->child(1)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabs->child(1)->text(QAccessible::Name), QStringLiteral("Zones"));
    EXPECT_EQ(tabs->indexOfChild(tabs->child(1)), 1);
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));

    tabs->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.Panes->currentIndex(), 1);
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(0));

    tabs->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.Panes->currentIndex(), 1) << "a hidden page stays closed";
    EXPECT_TRUE(tabs->child(2)->state().invisible);

    QApplication::setActiveWindow(&form);
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    for (int press = 0; press < 6; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(QApplication::focusWidget()), nullptr) << press;
    }
}
