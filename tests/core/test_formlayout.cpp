/*
 * Checks the type 10 form layout table against the type 10 parameter map and checks the layout
 * parser on broken and valid tables. The first test builds the maps from a data module and
 * requires the fixed page order, every control bound to an existing map row, unique control names,
 * and a few box names that differ from their rows. The second test requires each faulty table to
 * throw a runtime_error naming its line, then parses one valid table.
 */
#include "core/FormLayout.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "tests/support/QtPrinters.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(FormLayout, TheType10FormBindsEveryControlToARowOfItsMap)
{
    // The data module opens no settings; the maps built from it are parented to owner, which must
    // outlive them.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    const FormLayout& layout = FormLayout::WLe10();

    QStringList pages;
    for (const FormLayoutPage& page : layout.pages) pages << page.caption;
    EXPECT_EQ(pages, (QStringList{"General", "Zones", "Zone 2WRF", "Communications", "Telephones", "Event Groups Options",
                                  "Devices", "Registered Devices", "System", "PGM/Timers", "Arm/Disarm", "Internet", "HA",
                                  "Factory"}));
    QSet<QString> names;
    // Each control's row must resolve in the type 10 map, and a name seen twice is reported on its
    // second occurrence.
    for (const FormLayoutItem* item : layout.Controls()) {
        EXPECT_NE(maps.wle10->Param(item->row), nullptr) << item->name.toStdString() << " -> " << item->row.toStdString();
        EXPECT_FALSE(names.contains(item->name)) << "twice: " << item->name.toStdString();
        names.insert(item->name);
    }
    // A few bindings whose box carries another name than its row.
    QHash<QString, QString> rowOf;
    for (const FormLayoutItem* item : layout.Controls()) rowOf.insert(item->name, item->row);
    EXPECT_EQ(rowOf.value("StandType"), "SyStanTy");
    EXPECT_EQ(rowOf.value("FaCurLang"), "SyLangNew");
    EXPECT_EQ(rowOf.value("DNS_IP"), "InPrIPAddr");
}

TEST(FormLayout, FaultyTablesNameTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"field | A | B |", "layout line 1: a control before the first page"},
        {"page | P | 1\nfield | A | B |", "layout line 2: a control outside a group"},
        {"page | P | x", "layout line 1: \"x\" is not a column count"},
        {"page | P | 1\ngroup | G | G | 1\nbox | A | B |", "layout line 3: unknown kind \"box\""},
        {"page | P | 1\ngroup | G | G | 1\nfield | A | |", "layout line 3: A names no map row"},
        {"page | P | 1\ngroup | G | G | 1\npair | A | B |", "layout line 3: a pair without a field before it"},
    };
    for (const auto& c : cases) {
        // If Parse returns instead of throwing, the table was wrongly accepted and the case fails.
        try {
            FormLayout::Parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The comment line is skipped; of field A, pair B and label L, only the field and pair count,
    // so Controls() gives 2.
    const FormLayout ok = FormLayout::Parse(QStringLiteral("# comment\npage | P | 2\ngroup | G | Caption | 2 | wide\n"
                                                           "field | A | RowA |\npair | B | RowB | B:\nlabel | L | Some text"));
    ASSERT_EQ(ok.pages.size(), 1u);
    EXPECT_EQ(ok.pages[0].columns, 2);
    // The fifth group column "wide" sets the group's wide flag.
    EXPECT_TRUE(ok.pages[0].groups[0].wide);
    EXPECT_EQ(ok.Controls().size(), 2u);
}
