// The session's decisions that need no service: the default user codes file, the panel language
// test, the distribution mode and its questions, the log time stamp.
#include "tests/support/CommandStack.h"
#include "tests/support/QtPrinters.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test drives a session over a type-10 panel whose parameter image starts as 4096 bytes of
// 0x11, with the reference image taken from it. Any byte the session writes then differs from
// both. Ask and Show record their texts instead of opening a window.
class PanelSessionTest : public ::testing::Test, protected CommandStack {
protected:
    void SetUp() override
    {
        data.PanelType = 10;
        data.PanelVersion = QStringLiteral("S5.02.06");
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096, 0x11);
        data.SetReferenceImage(data.ParData->Buffer(), 4096);
        // Ask hands out the queued answers in order. Once the queue is empty, every further
        // question gets No, so a test that queues nothing sees its first question refused.
        session.Ask = [this](const QString& text) {
            questions << text;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        session.Show = [this](const QString& text) { shown << text; };
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096); }
    int addressOf(const char* row) const
    {
        QByteArray mask;
        return maps.wle10->Row(QLatin1String(row)).GetAddress(1, mask);
    }

    TPanelSession session{engine, data, maps};
    QStringList questions, shown;
    QList<bool> answers;
};

// A codes file with every code 01..32 (code i = 1000 + i), then the changes of a case.
QString codesFile(const QMap<QString, QString>& changes, const QStringList& extra = {})
{
    QStringList lines;
    for (int i = 1; i <= 32; ++i) {
        // Keys are padded to two digits: i = 5 gives UserCode05, written as UserCode05=1005 when
        // the case leaves it alone.
        const QString key = QStringLiteral("UserCode%1").arg(i, 2, 10, QLatin1Char('0'));
        // A key whose change is null writes no line, so that key is missing. An empty value writes
        // the key with nothing after '='. Any other value replaces the default code.
        if (!changes.contains(key)) lines << key + u'=' + QString::number(1000 + i);
        else if (!changes[key].isNull()) lines << key + u'=' + changes[key];
    }
    return (lines + extra).join(u'\n') + u'\n';
}

} // namespace

TEST_F(PanelSessionTest, DefaultCodesFileErrorsLeaveEverythingAsItWas)
{
    const QString file = QStringLiteral("DefUserCodes.txt");
    // Every failure shows exactly one message: the case's own text, then a carriage return and
    // MessageText(82).
    const QString notRestored = u'\r' + MessageText(82);
    // 'same code twice' sets code 09 to 1003, which is code 03's default, so 1003 appears twice.
    // 'key twice' appends UserCode20=1020 after the default UserCode20 line.
    const struct {
        const char* name;
        QString text;  // null: no file
        int code;
        QString message;
    } cases[] = {
        {"no file", QString(), 1, ReplaceMark(MessageText(76), file)},
        {"letter in code 5", codesFile({{"UserCode05", "12a4"}}), 25, FillMarks(MessageText(77), {"05", file})},
        {"three digits", codesFile({{"UserCode07", "123"}}), 27, FillMarks(MessageText(77), {"07", file})},
        {"no master code", codesFile({{"UserCode01", ""}}), 3, ReplaceMark(MessageText(78), file)},
        {"no installer code", codesFile({{"UserCode32", "0000"}}), 3, ReplaceMark(MessageText(78), file)},
        {"same code twice", codesFile({{"UserCode09", "1003"}}), 4, FillMarks(MessageText(79), {"1003", file})},
        {"missing key", codesFile({{"UserCode12", QString()}}), 6, FillMarks(MessageText(80), {"UserCode12", file})},
        {"key twice", codesFile({}, {"UserCode20=1020"}), 6, FillMarks(MessageText(80), {"UserCode20", file})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (!c.text.isNull()) {
            QFile out(dir.filePath(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.text.toLatin1());
        }
        shown.clear();
        questions.clear();
        EXPECT_EQ(session.RestoreDefaultUserCodes(dir.path(), &maps.wle10->Row("UserCode")), c.code);
        EXPECT_EQ(shown, QStringList{c.message + notRestored});
        // No question comes before the message, and every byte still holds the 0x11 fill: a
        // rejected file writes nothing to the image.
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(image(), QByteArray(4096, 0x11));
    }
}

TEST_F(PanelSessionTest, DefaultCodesAskBeforeSendingAndSkipExcludedCodes)
{
    QTemporaryDir dir;
    QFile out(dir.filePath("DefUserCodes.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(codesFile({{"UserCode05", QString()}, {"UserCode06", ""}}).toLatin1());
    out.close();
    // Code 05 is missing from the file but excluded by the {5} argument, and code 06 is empty, yet
    // the file passes and the one question, MessageText(81), is asked. No answer is queued, so it
    // gets No: the call returns 0 and nothing is written.
    EXPECT_EQ(session.RestoreDefaultUserCodes(dir.path(), &maps.wle10->Row("UserCode"), {5}), 0);
    EXPECT_EQ(questions, QStringList{MessageText(81)});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(image(), QByteArray(4096, 0x11));  // answered No
}

TEST_F(PanelSessionTest, PanelLanguageIsSupportedWhenThePanelListsIt)
{
    const int at = addressOf("SyLangNew");
    const struct {
        const char* name;
        bool with2WRF;
        uint8_t value;   // the language byte of the image
        uint8_t slot;    // Names byte 5 + (value AND 3), used without the 2WRF module
        bool supported;
    } cases[] = {
        {"2WRF: listed language", true, 17, 0, true},
        {"2WRF: 254 is language 0", true, 254, 0, true},
        {"2WRF: not listed", true, 5, 0, false},
        {"2WRF: 255 never", true, 255, 0, false},
        {"slot: listed", false, 1, 3, true},
        {"slot: 254 is language 0", false, 2, 254, true},
        {"slot: not listed", false, 1, 9, false},
    };
    data.Names->allocateBuffer(992, 0);
    // Device info bytes 11 to 14 hold 0, 3, 17 and 255. With the 2WRF module the image byte is
    // looked up among them: 17 is found, 254 counts as 0 which is there, 5 is not, and 255 is
    // refused although byte 14 holds it.
    engine.DeviceInfoBytes = QByteArray(22, 0);
    engine.DeviceInfoBytes[11] = 0;
    engine.DeviceInfoBytes[12] = 3;
    engine.DeviceInfoBytes[13] = 17;
    engine.DeviceInfoBytes[14] = char(255);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.Has2WRFModule = c.with2WRF;
        data.ParData->Buffer()[at] = c.value;
        // Without the module the Names byte at 5 plus the low two bits of the value is used: value
        // 1 uses byte 6, value 2 uses byte 7. That byte (3, 254 or 9) is then looked up the same
        // way. The 2WRF cases also write this byte, with 0.
        data.Names->Buffer()[5 + (c.value & 3)] = c.slot;
        EXPECT_EQ(session.IsPanelLanguageSupported(), c.supported);
    }
}

TEST_F(PanelSessionTest, DistributionModeAndItsQuestions)
{
    // A language distribution is mode 4 and asks nothing, even with both flags set. Changes give
    // mode 1, asking 34 only when the address changed and 35 only when the identity changed.
    // Everything gives mode 2 and asks 34 then 35 whatever the flags. A No stops the distribution,
    // and a No to 34 leaves 35 unasked.
    const struct {
        const char* name;
        bool language, changed, addressChanged, identityChanged;
        QList<bool> answers;
        bool goesOn;
        int mode;
        QList<int> asked;
    } cases[] = {
        {"language", true, false, true, true, {}, true, 4, {}},
        {"changes", false, true, false, false, {}, true, 1, {}},
        {"changes with a new address", false, true, true, false, {false}, false, 1, {34}},
        {"changes with a new identity", false, true, false, true, {true}, true, 1, {35}},
        {"everything", false, false, false, false, {true, true}, true, 2, {34, 35}},
        {"everything, No to the address", false, false, false, false, {false}, false, 2, {34}},
        {"everything, No to the identity", false, false, false, false, {true, false}, false, 2, {34, 35}},
    };
    const struct {
        const char* name;
        bool marked;
        bool goesOn;
        QStringList shown;
    } templates[] = {
        {"template with marks", true, true, {}},
        {"template without marks", false, false, {MessageText(21)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling with 0x11 makes the image match the reference again, so only this case's
        // InLanIP byte, set to '9', counts as a change.
        data.ParData->allocateBuffer(4096, 0x11);
        if (c.changed) data.ParData->Buffer()[addressOf("InLanIP")] = '9';
        session.AddressChanged = c.addressChanged;
        session.IdentityChanged = c.identityChanged;
        answers = c.answers;
        questions.clear();
        EXPECT_EQ(session.PrepareDistribution(c.language), c.goesOn);
        EXPECT_EQ(session.DistributionMode, c.mode);
        QStringList expected;
        for (int text : c.asked) expected << MessageText(text);
        EXPECT_EQ(questions, expected);
    }
    // In template mode with both flags cleared, an image without changes is refused with
    // MessageText(21) shown. One with the InLanIP change goes on in mode 1. Two Yes answers are
    // queued, so no question stops it.
    session.Doc->TemplateMode = true;
    session.AddressChanged = session.IdentityChanged = false;
    for (const auto& c : templates) {
        SCOPED_TRACE(c.name);
        data.ParData->allocateBuffer(4096, 0x11);
        if (c.marked) data.ParData->Buffer()[addressOf("InLanIP")] = '9';
        answers = {true, true};
        shown.clear();
        EXPECT_EQ(session.PrepareDistribution(false), c.goesOn);
        EXPECT_EQ(shown, c.shown);
        if (c.goesOn) {
            EXPECT_EQ(session.DistributionMode, 1);
        }
    }
}

TEST_F(PanelSessionTest, NothingRunsWhileAnEntryIsInvalidOrWhenNotConnected)
{
    session.EditInvalid = true;
    data.ParData->Buffer()[addressOf("InLanIP")] = '9';
    EXPECT_EQ(session.DownloadChanges(), DownloadOutcome::Refused);
    EXPECT_EQ(session.DownloadAll(), DownloadOutcome::Refused);
    EXPECT_FALSE(session.PrepareDistribution(false));
    EXPECT_FALSE(session.Connect());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(engine.Notifier().Messages.isEmpty());

    // With the entry valid again, the remaining calls are still refused because the session is not
    // connected.
    session.EditInvalid = false;
    session.ConnectionText = QStringLiteral("unchanged");
    session.Disconnect();  // not connected: no request, no state change
    EXPECT_EQ(session.ConnectionText, "unchanged");
    EXPECT_FALSE(session.UploadLog());  // offline: the status poll is off
}

TEST_F(PanelSessionTest, DownloadAsksWhenThePanelLacksTheFormsCharacterSet)
{
    const QString question = QStringLiteral("The connected CP does not support current character set.\rDo you want to proceed?");
    const struct {
        const char* name;
        int formLanguage;
        QByteArray panelLanguages;  // empty: the panel's three language bytes of its signature
        bool asked;
    } cases[] = {
        {"Chinese on a Latin panel", 20, QByteArray("\x00\x03\x11", 3), true},
        {"Latin on a Chinese panel", 0, QByteArray("\x14"), true},
        {"Cyrillic classes match", 15, QByteArray("\x00\x21", 2), false},
        {"from the signature", 4, QByteArray(), false},
    };
    engine.CommunicationMode = 0;  // nothing is sent
    // Only byte 12 of the device info is set, to 4. The 'from the signature' case leaves
    // CPLanguagesBuf empty and its form language 4 matches that byte, so no question is asked.
    engine.DeviceInfoBytes = QByteArray(22, 0);
    engine.DeviceInfoBytes[12] = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.FormLanguageCode = [&] { return c.formLanguage; };
        engine.CPLanguagesBuf = c.panelLanguages;
        questions.clear();
        // No answer is queued, so the question gets No: the download returns false exactly when
        // the question was asked, and true when the character sets match.
        EXPECT_EQ(session.DownloadToPanels(true), !c.asked);  // No to the question
        EXPECT_EQ(questions, c.asked ? QStringList{question} : QStringList());
    }
}

TEST_F(PanelSessionTest, TitleNamesThePanelAndItsModel)
{
    // Without loaded data the suffix is empty. A missing model name gives ' - Unknown'. With both
    // an ID and a model, the ID comes first and the model follows in parentheses.
    data.DataLoaded = false;
    EXPECT_EQ(session.TitleSuffix(), "");
    data.DataLoaded = true;
    data.PanelModelName.clear();
    EXPECT_EQ(session.TitleSuffix(), " - Unknown");
    session.PanelIDLabel = QStringLiteral("10000002");
    data.PanelModelName = QStringLiteral("Model X");
    EXPECT_EQ(session.TitleSuffix(), " - 10000002 (Model X)");
}

TEST(DosDateTime, PacksTheMomentAsTheFileSystemDoes)
{
    const QDateTime moment(QDate(2026, 12, 12), QTime(23, 6, 59));
    // Fields are packed high to low: years since 1980 from bit 25, month from bit 21, day from bit
    // 16, hour from bit 11, minute from bit 5, and seconds halved in the low five bits, so 59
    // seconds packs as 29.
    EXPECT_EQ(DosDateTime(moment), (46u << 25) | (12u << 21) | (12u << 16) | (23u << 11) | (6u << 5) | 29u);
}
