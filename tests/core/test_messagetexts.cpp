/*
 * Checks the global message text table and the helpers built on it. It covers lookups by index,
 * filling of '?' places, decoding of ask-box flag words and answers, kind numbers, box size by
 * screen resolution, and dialog placement. MessageTexts is one shared, writable table. The
 * translation test changes it and restores English before it ends, so later tests that read texts
 * 36, 64 and 94 still see the English wording.
 */
#include "core/MessageTexts.h"

#include <gtest/gtest.h>

#include <set>

TEST(MessageTexts, TableHoldsTheEnglishTextsAtTheirIndexes)
{
    // The spot-check indexes, the empty set and the out-of-range checks all assume exactly 114
    // rows.
    ASSERT_EQ(MessageTexts.size(), 114u);
    // Spot checks at both ends, around the empty entries and on the texts with line breaks; a
    // shifted or missing row shows up here.
    const std::pair<int, const char*> expected[] = {
        {0, "Could not access data in the file '?'."},
        {1, "The file '?' has changed. Do you want to save the changes?"},
        {3, "The file has been saved."},
        {8, "Drive ? is not acceptable."},
        {10, "Supervisor"},
        {12, "Operator"},
        {34, "More than one Control panel with the same ID or IP address are not acceptable.\r"
             "Do you want to proceed?"},
        {36, "?% Complete."},
        {43, "OK"},
        {44, "Cancel"},
        {45, "Yes"},
        {46, "No"},
        {47, "Close"},
        {50, "Value Range"},
        {51, "Character Range"},
        {64, "Distribute Data to CP '?'. Please wait.\r? of ? complete."},
        {84, "All Keypad Tones can not be disabled."},
        {94, "'?' should not be greater then '?'."},
        {104, "Installer"},
        {113, "Peripheral SN changes will be downloaded. Do you want to continue?"},
    };
    // The texts are compared as Latin-1. The "\r" in texts 34 and 64 is a carriage return that
    // separates the two lines of the box.
    for (const auto& [index, text] : expected)
        EXPECT_EQ(MessageTexts[index], QString::fromLatin1(text)) << "text " << index;

    // The loop covers every index, so giving text to one of these 13 slots or blanking any other
    // slot fails here.
    const std::set<int> empty = {2, 4, 5, 6, 7, 9, 13, 14, 15, 25, 26, 38, 83};
    for (int i = 0; i < MessageTextCount; ++i)
        EXPECT_EQ(MessageTexts[i].isEmpty(), empty.count(i) == 1) << "text " << i;
}

TEST(MessageTexts, RestoreEnglishTextsUndoesATranslation)
{
    // These writes go straight into the shared table. EnglishMessageText still returns "OK",
    // because it does not read the translated entry.
    MessageTexts[TextOk] = QStringLiteral("Bestätigen");
    MessageTexts[TextCancel] = QStringLiteral("Abbrechen");
    EXPECT_EQ(MessageText(TextOk), QStringLiteral("Bestätigen"));
    EXPECT_EQ(EnglishMessageText(TextOk), QStringLiteral("OK"));

    // Without this call, later tests would read the German words left in the table.
    RestoreEnglishTexts();
    EXPECT_EQ(MessageTexts[TextOk], QStringLiteral("OK"));
    EXPECT_EQ(MessageTexts[TextCancel], QStringLiteral("Cancel"));
}

TEST(MessageTexts, IndexOutsideTheTableGivesEmptyText)
{
    // -1 and 114 are the first indexes past each end of the table.
    EXPECT_TRUE(MessageText(-1).isEmpty());
    EXPECT_TRUE(MessageText(114).isEmpty());
    EXPECT_TRUE(EnglishMessageText(114).isEmpty());
}

TEST(ReplaceMark, FillsOnePlacePerCallFromLeftToRight)
{
    // Each call replaces the first '?' with the value, and integers are written in decimal: "?%
    // Complete." with 50 gives "50% Complete.".
    EXPECT_EQ(ReplaceMark(MessageTexts[36], 50), QStringLiteral("50% Complete."));

    // Nested calls fill text 64's three marks in order: "Shop", then 3, then 10. The carriage
    // return survives, so splitting on it gives the second line.
    const QString filled = ReplaceMark(ReplaceMark(ReplaceMark(MessageTexts[64], "Shop"), 3), 10);
    EXPECT_EQ(filled, QStringLiteral("Distribute Data to CP 'Shop'. Please wait.\r3 of 10 complete."));
    EXPECT_EQ(filled.split(u'\r').value(1), QStringLiteral("3 of 10 complete."));

    // A text with no mark comes back unchanged. A lone mark filled with an empty string leaves an
    // empty text.
    EXPECT_EQ(ReplaceMark(QStringLiteral("No places."), "x"), QStringLiteral("No places."));
    EXPECT_EQ(ReplaceMark(QStringLiteral("?"), QString()), QString());
}

TEST(ReplaceMark, ValueWithMarkIsFilledByTheNextCallButNotByFillMarks)
{
    // ReplaceMark searches from the start on each call, so the '?' inside "A?" is the first mark
    // found on the next call. FillMarks fills only the marks of the text it was given.
    const QString once = ReplaceMark(MessageTexts[94], "A?");
    EXPECT_EQ(once, QStringLiteral("'A?' should not be greater then '?'."));
    EXPECT_EQ(ReplaceMark(once, "B"), QStringLiteral("'AB' should not be greater then '?'."));

    EXPECT_EQ(FillMarks(MessageTexts[94], {"A?", "B"}), QStringLiteral("'A?' should not be greater then 'B'."));
    EXPECT_EQ(FillMarks(MessageTexts[64], {"Why?", "3", "10"}),
              QStringLiteral("Distribute Data to CP 'Why?'. Please wait.\r3 of 10 complete."));
    // Fewer values than places leave the rest; more values than places are ignored.
    EXPECT_EQ(FillMarks(MessageTexts[94], {"A"}), QStringLiteral("'A' should not be greater then '?'."));
    // Text 36 has one mark, so "6" is dropped.
    EXPECT_EQ(FillMarks(MessageTexts[36], {"5", "6"}), QStringLiteral("5% Complete."));
}

TEST(AskMsg, FlagWordChoosesButtonsAndType)
{
    struct Case {
        unsigned flags;
        MsgButtons buttons;
        MsgKind kind;
    };
    // In these cases the low four bits pick the buttons (3 YesNoCancel, 4 YesNo, 0 Ok, 5 none).
    // The next four bits pick the kind, and 0x50 falls back to plain. For example, 68 is 0x44:
    // YesNo with information. 0x124 reads as 0x24.
    const Case cases[] = {
        {35, MsgButtons::YesNoCancel, MsgKind::Confirmation},
        {36, MsgButtons::YesNo, MsgKind::Confirmation},
        {64, MsgButtons::Ok, MsgKind::Information},
        {68, MsgButtons::YesNo, MsgKind::Information},
        {0x10, MsgButtons::Ok, MsgKind::Error},
        {0x30, MsgButtons::Ok, MsgKind::Warning},
        {0, MsgButtons::Ok, MsgKind::Plain},
        {0x15, MsgButtons::None, MsgKind::Error},       // 5: no button set
        {0x51, MsgButtons::None, MsgKind::Plain},       // unknown type
        {0x124, MsgButtons::YesNo, MsgKind::Confirmation}, // bits above 0xFF play no part
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeAskMsgFlags(c.flags), (AskMsgStyle{c.buttons, c.kind})) << "flags " << c.flags;

    // The named parts give the flag words the program's boxes have always used.
    EXPECT_EQ(MsgButtonsYesNoCancel | MsgTypeConfirmation, 35);
    EXPECT_EQ(MsgButtonsYesNo | MsgTypeConfirmation, 36);
    EXPECT_EQ(MsgButtonsOk | MsgTypeInformation, 64);
    EXPECT_EQ(MsgButtonsYesNo | MsgTypeInformation, 68);
}

TEST(AskMsg, AnswerForEachWayOfClosing)
{
    EXPECT_EQ(AskMsgAnswer(MsgButton::Ok), 1);
    EXPECT_EQ(AskMsgAnswer(MsgButton::Cancel), 2);
    EXPECT_EQ(AskMsgAnswer(MsgButton::Yes), 6);
    EXPECT_EQ(AskMsgAnswer(MsgButton::No), 7);
    EXPECT_EQ(AskMsgAnswer(MsgButton::Other), 0);
}

TEST(ShowMsg, KindNumbersMapToBoxTypes)
{
    // The numbers 0 to 3 map in order to warning, error, information and confirmation. Any other
    // number, including -1, gives plain.
    EXPECT_EQ(MsgKindFromInt(0), MsgKind::Warning);
    EXPECT_EQ(MsgKindFromInt(1), MsgKind::Error);
    EXPECT_EQ(MsgKindFromInt(2), MsgKind::Information);
    EXPECT_EQ(MsgKindFromInt(3), MsgKind::Confirmation);
    EXPECT_EQ(MsgKindFromInt(4), MsgKind::Plain);
    EXPECT_EQ(MsgKindFromInt(5), MsgKind::Plain);
    EXPECT_EQ(MsgKindFromInt(-1), MsgKind::Plain);
}

TEST(MessageBoxSize, ScalesWithScreenResolution)
{
    // 360x120 at 96 dpi is scaled by dpi/96. At 144 the factor is 1.5, giving 540x180.
    EXPECT_EQ(MessageBoxSize(96), QSize(360, 120));
    EXPECT_EQ(MessageBoxSize(144), QSize(540, 180));
    EXPECT_EQ(MessageBoxSize(97), QSize(364, 121)); // 363.75 and 121.25, rounded
}

TEST(PlaceDialogAt, CentresOverTheReferenceAndKeepsTheBoxOnScreen)
{
    // In these cases left = ref.left + (ref.width - 360)/2, truncated toward zero. For the
    // 101-wide reference: 200 + (-259/2) = 200 - 129 = 71. The result is then clamped to the
    // screen, with the bottom limit 60 pixels up: 600 + 24 = 624 becomes 588.
    const QSize screen(1024, 768);
    const QSize box(360, 120);
    struct Case {
        const char* what;
        std::optional<QRect> reference;
        QPoint expected; // x = left, y = top
    };
    const Case cases[] = {
        {"no reference: centred on the screen", std::nullopt, QPoint(332, 324)},
        {"centred over a window", QRect(100, 50, 800, 600), QPoint(320, 290)},
        {"halves rounded toward zero", QRect(200, 100, 101, 51), QPoint(71, 66)},
        {"window at the bottom: 60 pixels above the screen's bottom", QRect(0, 600, 800, 168),
         QPoint(220, 768 - 60 - 120)},
        {"past the right edge", QRect(900, 0, 400, 300), QPoint(1024 - 360, 90)},
        {"above and left of the screen", QRect(-500, -400, 100, 100), QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceDialogAt(c.reference, screen, box), c.expected) << c.what;
}

TEST(PlaceDialogAt, BoxTallerThanTheScreenStartsAtTheTop)
{
    // Both limits are negative here, and the top-left limit is applied last, so the box is placed
    // at 0,0.
    EXPECT_EQ(PlaceDialogAt(std::nullopt, QSize(800, 600), QSize(900, 700)), QPoint(0, 0));
}

TEST(CentreOver, UsesThePlainScreenHeightAsLimit)
{
    const QSize screen(1024, 768);
    const QRect lowWindow(0, 600, 800, 168);
    // The bottom limit here is 768 - 120 = 648 with no margin. So 624 stays, and 700 + (68 -
    // 120)/2 = 674 becomes 648.
    EXPECT_EQ(CentreOver(lowWindow, screen, QSize(360, 120)), QPoint(220, 624));
    EXPECT_EQ(CentreOver(QRect(0, 700, 800, 68), screen, QSize(360, 120)), QPoint(220, 648));
    EXPECT_EQ(CentreOver(std::nullopt, screen, QSize(200, 100)), QPoint(412, 334));
}
