// Templates applied to images: what each kind of line writes and marks, the lines that are
// skipped, and a template made from marks that opens with the same marks and values.
#include "LoadedWLe10Panel.h"
#include "core/Base64.h"
#include "core/ChangeTracking.h"
#include "core/FormFieldWalk.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"
#include "core/TemplateStorage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TemplateMode, ValueLinesWriteAndMarkOnlyTheirBits)
{
    QByteArray image(4096, '\0');
    image[93] = char(0xF8);
    QByteArray reference = image;
    // Value 5 under mask 7 over 0xF8 keeps the top five bits and sets the low three to 101, giving
    // 0xFD. The reference is changed so that all three masked bits differ, marking bit 1 too, even
    // though it holds 0 both before and after.
    const TemplateApplied applied = ApplyTemplateLines(image, &reference, "93=5,7");
    EXPECT_EQ(applied.applied, 1);
    EXPECT_EQ(uint8_t(image[93]), 0xFD);
    EXPECT_EQ(uint8_t(image[93] ^ reference[93]), 0x07);  // bits 0 to 2 marked, no others
}

TEST(TemplateMode, ByteLinesWriteAndMarkTheirBytesOrAreSkipped)
{
    const QByteArray three = Base64Encode(QByteArray("\x01\x02\x03", 3));
    // An offset=Base64 line writes the decoded bytes. It is skipped whole when the offset is not a
    // number in range, when the bytes would run past 4096, or when the value is empty or not
    // Base64.
    const struct {
        const char* name;
        QByteArray line;
        int applied;
    } cases[] = {
        {"three bytes inside", "100=" + three, 1},
        {"running past the end", "4094=" + three, 0},
        {"offset past the end", "4096=" + three, 0},
        {"negative offset", "-1=" + three, 0},
        {"offset not a number", "x1=" + three, 0},
        {"offset beyond any integer", "99999999999=" + three, 0},
        {"not Base64", "100=!!not base64!!", 0},
        {"no value", "100=", 0},
        {"no name", "=" + three, 0},
    };
    for (const auto& c : cases) {
        QByteArray image(4096, '\0'), reference(4096, '\0');
        const TemplateApplied applied = ApplyTemplateLines(image, &reference, c.line);
        EXPECT_EQ(applied.applied, c.applied) << c.name;
        EXPECT_EQ(applied.skipped, 1 - c.applied) << c.name;
        if (c.applied) {
            EXPECT_EQ(image.mid(100, 3), QByteArray("\x01\x02\x03", 3)) << c.name;
            // The written bytes differ in the reference (02 03 04 against 01 02 03), while bytes
            // 99 and 103 stay zero, so the marks cover only the written range.
            EXPECT_EQ(reference.mid(99, 5), QByteArray("\x00\x02\x03\x04\x00", 5)) << c.name;
        } else {
            EXPECT_EQ(image, QByteArray(4096, '\0')) << c.name;
            EXPECT_EQ(reference, QByteArray(4096, '\0')) << c.name;
        }
    }
    // A value that is not a number counts as 0; lines are separated by CR, LF or both.
    QByteArray image(16, char(0xFF));
    // Trace over 0xFF: 1=x,255 writes 0 with a full mask; 2=3,zz has mask 0 and changes nothing;
    // 3=1,2 writes 1 masked by 2, clearing bit 1 to give 0xFD. All three lines count as applied.
    EXPECT_EQ(ApplyTemplateLines(image, nullptr, "1=x,255\r\n2=3,zz\n3=1,2").applied, 3);
    EXPECT_EQ(image.left(4), QByteArray("\xFF\x00\xFF\xFD", 4));
}

TEST(TemplateMode, TemplateFromMarksOpensWithTheSameMarksAndValues)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("site.tpl");
    {
        LoadedWLe10Panel panel(10, "S5.02.06");
        // With the reference equal to the image, only the edits below make a difference.
        panel.data.SetReferenceImage(panel.data.ParData->Buffer(), 4096);
        QString name = QStringLiteral("FRONT DOOR"), other = QStringLiteral("BACK DOOR"), time = QStringLiteral("120");
        panel.row("UserName").UpdValues(name, 2, 'W');
        panel.row("UserName").UpdValues(other, 3, 'W');  // changed, but not marked below
        panel.row("SyPGM_CO").UpdValues(time, 1, 'W');
        // The marks: the reference is the image with the chosen items made to differ.
        panel.data.SetReferenceImage(panel.data.ParData->Buffer(), 4096);
        // The tracker covers the parameters the form's field walk shows, and CollectChanges must
        // succeed before its template text is used.
        TChangeTracker tracker(panel.data, panel.maps.wle10,
                               WalkParameters(HostedFormFieldWalk(panel.maps, panel.data, panel.state)));
        tracker.MarkItem(panel.row("UserName"), 2);
        tracker.MarkItem(panel.row("SyPGM_CO"), 1);
        ASSERT_TRUE(tracker.CollectChanges(0));
        const TemplateContents contents{10, "S5.02.06", "Night shift", tracker.TemplateDataText().toLatin1()};
        ASSERT_TRUE(WriteTemplate(file, true, contents, "installer", "Tarvex"));
    }
    TemplateContents read;
    ASSERT_TRUE(ReadTemplate(file, read));
    LoadedWLe10Panel panel(10, "S5.02.06");
    // A fresh panel gets only the template's lines, so the unmarked change to UserName item 3 must
    // not appear, and no line may be skipped.
    const TemplateApplied applied = ApplyTemplateToData(panel.maps, panel.data, read.data);
    EXPECT_EQ(applied.skipped, 0);
    EXPECT_EQ(panel.text("UserName", 2), QStringLiteral("FRONT DOOR"));
    EXPECT_EQ(panel.text("SyPGM_CO", 1), QStringLiteral("120"));
    EXPECT_EQ(panel.text("UserName", 3), QString());
    // The tracker walks no parameters and still reports marks, which come from the differences
    // between image and reference that applying the template left.
    TChangeTracker tracker(panel.data, panel.maps.wle10, {});
    EXPECT_TRUE(tracker.ItemMarked(panel.row("UserName"), 2));
    EXPECT_TRUE(tracker.ItemMarked(panel.row("SyPGM_CO"), 1));
    EXPECT_FALSE(tracker.ItemMarked(panel.row("UserName"), 1));
    EXPECT_FALSE(tracker.ItemMarked(panel.row("UserName"), 3));
    EXPECT_FALSE(tracker.ItemMarked(panel.row("SyPGM_CO"), 2));
}

TEST(TemplateMode, TemplatesOfEveryModelTheDialogOffersOpen)
{
    QTemporaryDir dir;
    // Each model the dialog offers must round-trip through a file, while type 6 is not a template
    // type.
    for (unsigned type : {10u, 11u, 15u}) {
        const QString file = dir.filePath(QStringLiteral("t%1.tpl").arg(type));
        ASSERT_TRUE(WriteTemplate(file, true, {type, "S4.10.01 - S4.10.02", "", "2=AQ=="}, "", "Holmvar"));
        TemplateContents read;
        EXPECT_TRUE(ReadTemplate(file, read)) << type;
        EXPECT_EQ(read.panelType, type);
        EXPECT_TRUE(TemplatePanelType(type));
    }
    EXPECT_FALSE(TemplatePanelType(6));
}

TEST(TemplateMode, VersionChoicesOfEachModel)
{
    // Choices are keyed by a model code that TemplatePanelTypeOf maps to a panel type, as 151
    // gives 15 and 11 stays 11 below.
    const QStringList brevik = TemplateVersionChoices(10);
    ASSERT_EQ(brevik.size(), 11);
    EXPECT_EQ(brevik.mid(0, 2), (QStringList{"S3.00.01 - S3.00.07", "S3.00.08 - S3.01.01"}));
    EXPECT_TRUE(brevik.contains(QStringLiteral("S3.03.01")));
    EXPECT_EQ(brevik.mid(9), (QStringList{"S3.03.05 - S3.04.99", "S3.05.00"}));
    const QStringList tarvex = TemplateVersionChoices(101);
    ASSERT_EQ(tarvex.size(), 17);
    EXPECT_EQ(tarvex.first(), QStringLiteral("S5.00.01 - S5.00.99"));
    EXPECT_EQ(tarvex.last(), QStringLiteral("S5.04.04"));
    EXPECT_TRUE(tarvex.contains(QStringLiteral("S5.02.14 - S5.02.99")));
    EXPECT_EQ(TemplateVersionChoices(151), (QStringList{"S4.10.01 - S4.10.02", "S4.10.03"}));
    EXPECT_TRUE(TemplateVersionChoices(99).isEmpty());
    EXPECT_EQ(TemplatePanelTypeOf(151), 15u);
    EXPECT_EQ(TemplatePanelTypeOf(11), 11u);
    // Only the final .tpl is dropped, so inner dots stay, and a name that is nothing but .tpl is
    // kept whole.
    EXPECT_EQ(TemplateShownName("/t/Night shift.v2.tpl"), QStringLiteral("Night shift.v2"));
    EXPECT_EQ(TemplateShownName("/t/.tpl"), QStringLiteral(".tpl"));
}

// Re-writing the telephone numbers stores their form in an all-zero image; done in the reference
// too, it marks nothing the user did not change.
TEST(TemplateMode, RewrittenNumbersAreNoChangeOfTheUsers)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    QString number = QStringLiteral("123");
    panel.row("CoServTel").UpdValues(number, 1, 'W');  // the user's change
    // An all-zero reference makes every stored number differ from it before the rewrite.
    panel.data.ReferenceImage = QByteArray(4096, '\0');
    const QByteArray before = panel.image();
    // Rewriting the image alone would mark the number fields, because their zeros become the
    // stored form.
    RewriteNumberParams(panel.maps, panel.data);
    EXPECT_NE(panel.image().mid(3136, 16), before.mid(3136, 16));  // zeros became the stored form
    // Rewriting the reference the same way puts that form there too, leaving only the user's
    // edited number different.
    RewriteNumberParamsOfReference(panel.maps, panel.data);
    TChangeTracker tracker(panel.data, panel.maps.wle10, {});
    EXPECT_FALSE(tracker.ItemMarked(panel.row("CoTel"), 1));
    EXPECT_FALSE(tracker.ItemMarked(panel.row("CoSMSCe"), 1));
    EXPECT_TRUE(tracker.ItemMarked(panel.row("CoServTel"), 1));
    EXPECT_EQ(panel.text("CoServTel"), QStringLiteral("123"));
}
