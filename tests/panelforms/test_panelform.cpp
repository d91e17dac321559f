// The page control every panel form shares, as a screen-reader user meets it.
#include "panelforms/PanelForm.h"

#include <QAccessible>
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
