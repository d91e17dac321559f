// The language file: the known-answer files written by an independent script, the bounded
// reader's refusals, the lookup tables, the translatable lines, and the XLIFF round trip.
#include "core/InterfaceTexts.h"
#include "core/LangFile.h"
#include "core/LangXliff.h"
#include "core/MessageTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Non-fatal: a missing file is reported with its name and read as empty, and the test goes on.
QByteArray golden(const char* name)
{
    QFile file(QStringLiteral(VANTOR_SOURCE_DIR "/tests/core/golden/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The encoded text begins with the two-byte UTF-16LE mark, which the tests below append to or
// strip off.
QByteArray utf16(const QString& text) { return EncodeLangText(text); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(LangFile, KnownAnswerFileReadsAndWritesBackByteForByte)
{
    const QByteArray bytes = golden("lang-known.olt.uni");
    const LangReadResult read = ParseLangFile(bytes);
    ASSERT_TRUE(read.content) << read.problem.toStdString();
    const LangFileContent& content = *read.content;
    // Six common pairs, among them a right-to-left text and a character outside the Basic
    // Multilingual Plane.
    ASSERT_EQ(content.common.size(), 6);
    EXPECT_EQ(content.common[0], (LangCommonPair{"&File", "&Datei"}));
    EXPECT_EQ(content.common[1].alternative, QString::fromUtf8("ביטול"));
    EXPECT_EQ(content.common[5].defaultText, QString::fromUtf8("Zone \U0001F512"));
    ASSERT_EQ(content.sections.size(), 2);
    EXPECT_EQ(content.sections[0].window, "frmTmplNew");
    EXPECT_EQ(content.sections[0].entries[1], (LangEntry{"FormCap\\1\\0", "Vorlage = neu"}));  // "=" inside a value
    EXPECT_EQ(content.sections[1].entries[0], (LangEntry{"NS43\\1\\0", "Gut"}));
    // Serializing the parsed content reproduces the file exactly, line ends and mark included.
    EXPECT_EQ(SerializeLangFile(content), bytes);

    // The table the program builds from it writes the same file again.
    LangTable table;
    table.load(content);
    QSet<QString> known;
    for (const LangCommonPair& pair : content.common) known.insert(pair.defaultText);
    // Given every default as still shown, the table keeps each pair and writes the same file
    // again.
    EXPECT_EQ(SerializeLangFile(table.content(known)), bytes);
}

TEST(LangFile, OlderAnsiFileIsReadWhenTheNewOneIsAbsent)
{
    QTemporaryDir user, program;
    writeFile(QDir(program.path()).filePath(OldLangFileName), golden("lang-old.olt"));
    const QString path = LangFileToRead(user.path(), program.path());
    // The old name ends in Lang.olt; the new one, used further down, ends in Lang.olt.uni.
    EXPECT_TRUE(path.endsWith("/Lang.olt")) << path.toStdString();
    const LangReadResult read = ReadLangFile(path);
    ASSERT_TRUE(read.content);
    LangTable table;
    table.load(*read.content);
    EXPECT_EQ(table.commonAlternative("Full Armed"), QString::fromUtf8("Vollständig scharf"));
    EXPECT_EQ(table.windowEntry("frmtmplnew", "label1\\1\\0"), "Neue Vorlage");  // ini: any case

    // The new name wins in a folder, and the user's folder wins over the program's.
    writeFile(QDir(program.path()).filePath(LangFileName), golden("lang-known.olt.uni"));
    // Within one folder, the new name is preferred over the old.
    EXPECT_TRUE(LangFileToRead(user.path(), program.path()).endsWith(program.path() + "/Lang.olt.uni"));
    writeFile(QDir(user.path()).filePath(OldLangFileName), golden("lang-old.olt"));
    // The user folder is searched first whatever the name: its old file beats the program's new
    // one.
    EXPECT_EQ(LangFileToRead(user.path(), program.path()), QDir(user.path()).filePath(OldLangFileName));
    // Writing always goes to the user folder under the new name.
    EXPECT_EQ(LangFileToWrite(user.path()), QDir(user.path()).filePath(LangFileName));
    EXPECT_TRUE(LangFileToRead(QString(), QString()).isEmpty());
    EXPECT_TRUE(ReadLangFile(QString()).content->common.isEmpty()) << "no file: no translation, no error";
}

TEST(LangFile, UnusableFilesAreRefusedAsAWhole)
{
    // A valid file, so each refusal below comes from the one fault that is added to it.
    const QByteArray good = utf16(QStringLiteral("Close\tZu\r\n"));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The faults are an odd byte count, a high surrogate followed by 'A', a body one size over
    // LangFileMaxBytes, a line one character over LangLineMaxChars, and a UTF-8 mark followed by
    // 0xC3 and a '(' that cannot continue it.
    const QList<Case> refused{
        {"odd number of bytes after the mark", good + QByteArray(1, 'x')},
        {"unpaired surrogate", QByteArray("\xFF\xFE", 2) + QByteArray("\x00\xD8\x41\x00", 4)},
        {"too large", QByteArray("\xFF\xFE", 2) + QByteArray(LangFileMaxBytes, 'a')},
        {"line too long", utf16(QString(LangLineMaxChars + 1, u'a') + QStringLiteral("\tb\r\n"))},
        {"UTF-8 mark, broken UTF-8", QByteArray("\xEF\xBB\xBF\xC3(\tx", 7)},
    };
    // Each case yields no content at all, not part of the file, together with a stated problem.
    for (const Case& c : refused) {
        const LangReadResult read = ParseLangFile(c.bytes);
        EXPECT_FALSE(read.content) << c.what;
        EXPECT_FALSE(read.problem.isEmpty()) << c.what;
    }
}

TEST(LangFile, OddLinesAreSkippedAndUnknownSectionsKept)
{
    // Lines without a tab or with an empty default are skipped, a blank line ends the common part,
    // and a key=value line outside any section is dropped. [lost] and the unknown window are both
    // kept as sections; the line without "=" and the one with an empty key are not.
    const QString text = QStringLiteral(
        "no tab here\r\n\tempty default\r\nClose\tZu\n"  // LF alone also ends a line
        "\r\nbefore any section=x\r\n[lost]\r\n[SomeFutureWindow]\r\nnot an entry\r\nKey\\1\\0=v\r\n=no key\r\n");
    // The same text as UTF-16 with a mark, as UTF-8 without a mark, and as UTF-16 without a mark
    // gives the same content.
    for (const QByteArray& bytes : {utf16(text), text.toUtf8(), utf16(text).mid(2) /* no mark */}) {
        const LangReadResult read = ParseLangFile(bytes);
        ASSERT_TRUE(read.content);
        ASSERT_EQ(read.content->common.size(), 1);
        EXPECT_EQ(read.content->common[0], (LangCommonPair{"Close", "Zu"}));
        ASSERT_EQ(read.content->sections.size(), 2);
        EXPECT_TRUE(read.content->sections[0].entries.isEmpty());
        EXPECT_EQ(read.content->sections[1].entries, (QList<LangEntry>{{"Key\\1\\0", "v"}}));
    }
}

TEST(LangTable, LookupOverridesAndSaving)
{
    LangTable table;
    table.setCommonAlternative("open", "öffnen");
    table.setCommonAlternative("Open", "Öffnen");
    table.setCommonAlternative("Close", "Schließen");
    table.setCommonAlternative("Armed", "");
    // "Armed" is listed though its alternative is empty, and "open" and "Open" stay as separate
    // defaults.
    EXPECT_EQ(table.defaults(), (QStringList{"Armed", "Close", "open", "Open"}));
    EXPECT_EQ(table.commonAlternative("Open"), "Öffnen") << "exact case among equal ignoring case";
    // A lookup matches case exactly; there is no fallback ignoring case.
    EXPECT_EQ(table.commonAlternative("OPEN"), "");

    // A window entry overrides the common text for that window only.
    table.setWindowEntry("frmTmplNew", "OkBtn\\1\\0", "Jawohl");
    EXPECT_EQ(table.alternativeFor("frmTmplNew", "OkBtn\\1\\0", "Close"), "Jawohl");
    EXPECT_EQ(table.alternativeFor("frmCompare", "OkBtn\\1\\0", "Close"), "Schließen");
    EXPECT_EQ(table.alternativeFor("frmCompare", "X\\1\\0", "Armed"), "Armed") << "empty alternative: the default";
    table.setWindowEntry("frmTmplNew", "OkBtn\\1\\0", "");
    EXPECT_TRUE(table.sections().isEmpty()) << "clearing the last entry removes the section";

    // Saving writes only texts with an alternative that the program still shows.
    table.setWindowEntry("frmTmplNew", "Label1\\1\\0", "Vorlage");
    // "open" is not among the shown texts and "Armed" has no alternative, so neither is saved.
    const LangFileContent saved = table.content({"Armed", "Close", "Open"});
    EXPECT_EQ(saved.common, (QList<LangCommonPair>{{"Close", "Schließen"}, {"Open", "Öffnen"}}));
    EXPECT_EQ(SerializeLangFile(saved),
              utf16("Close\tSchließen\r\nOpen\tÖffnen\r\n\r\n[frmTmplNew]\r\nLabel1\\1\\0=Vorlage\r\n"));
    table.setCommonAlternative("Close", "");
    EXPECT_EQ(table.content({"Armed", "Close", "Open"}).common.size(), 1) << "an emptied alternative leaves the file";
}

// Many sections and keys, with removals in between: the hashed lookups find what a plain search
// over the lists finds, and a section named twice continues the first one.
TEST(LangTable, ManySectionsLookUpAsTheFileHoldsThem)
{
    QString text = QStringLiteral("Zu\tClose\r\nAuf\tOpen\r\n");  // common part out of order
    // 300 sections of three keys each.
    for (int s = 0; s < 300; ++s) {
        text += QStringLiteral("\r\n[frmWin%1]\r\n").arg(s);
        for (int k = 0; k < 3; ++k) text += QStringLiteral("Key%1\\1\\0=v%2.%1\r\n").arg(k).arg(s);
    }
    // The same window in another case continues section 7: "Extra" is added, and the duplicate
    // key0 stays in the content.
    text += QStringLiteral("\r\n[FRMWIN7]\r\nExtra\\1\\0=late\r\nkey0\\1\\0=ignored, the first one counts\r\n");
    const LangReadResult read = ParseLangFile(utf16(text));
    ASSERT_TRUE(read.content);
    // Still 300 sections, because the repeated header is merged into section 7 rather than
    // counted.
    ASSERT_EQ(read.content->sections.size(), 300);
    // Three keys, "Extra" and the duplicate key0 make 5.
    EXPECT_EQ(read.content->sections[7].entries.size(), 5);

    LangTable table;
    table.load(*read.content);
    EXPECT_EQ(table.defaults(), (QStringList{"Auf", "Zu"}));
    // Window and key are both matched ignoring case.
    EXPECT_EQ(table.windowEntry("frmwin7", "EXTRA\\1\\0"), "late");
    // The first key0 (v7.0) wins over the later duplicate.
    EXPECT_EQ(table.windowEntry("frmWin7", "Key0\\1\\0"), "v7.0");
    EXPECT_EQ(table.windowEntry("frmWin299", "Key2\\1\\0"), "v299.2");
    EXPECT_FALSE(table.hasWindowEntry("frmWin300", "Key0\\1\\0"));

    // Removing entries and whole sections keeps every other lookup right.
    table.setWindowEntry("frmWin7", "Key1\\1\\0", "");
    for (int k = 0; k < 3; ++k) table.setWindowEntry("frmWin5", QStringLiteral("Key%1\\1\\0").arg(k), "");
    table.setWindowEntry("frmWin6", "Key0\\1\\0", "neu");
    table.setWindowEntry("frmNew", "A\\1\\0", "a");
    // frmWin5 loses all its keys and is removed, and frmNew is added: 300 - 1 + 1 = 300.
    EXPECT_EQ(table.sections().size(), 300);
    EXPECT_FALSE(table.hasWindowEntry("frmWin7", "Key1\\1\\0"));
    EXPECT_EQ(table.windowEntry("frmWin7", "Key2\\1\\0"), "v7.2");
    EXPECT_EQ(table.windowEntry("frmWin6", "Key0\\1\\0"), "neu");
    EXPECT_EQ(table.windowEntry("frmWin299", "Key1\\1\\0"), "v299.1");
    EXPECT_EQ(table.windowEntry("frmNew", "a\\1\\0"), "a");
    // A new section goes at the end.
    EXPECT_EQ(table.sections().last().window, "frmNew");
    EXPECT_FALSE(table.hasWindowEntry("frmWin5", "Key0\\1\\0"));
    // A section that was removed entirely can be created again.
    table.setWindowEntry("frmWin5", "Key0\\1\\0", "wieder");
    EXPECT_EQ(table.windowEntry("frmWin5", "Key0\\1\\0"), "wieder");
}

// Content from a translation tool is written only when it reads back as it is.
TEST(LangFile, CheckedWritingRefusesWhatReadsBackOtherwise)
{
    const LangFileContent good{{{"Close", "Zu\tmachen"}}, {{"frmA", {{"Lbl\\1\\0", "b]"}}}}};
    const LangWriteResult written = SerializeLangFileChecked(good);
    EXPECT_TRUE(written.problem.isEmpty()) << written.problem.toStdString();
    // The tab inside the alternative is written as a space, since a tab separates default from
    // alternative. A "]" at the end of a value is left as it is.
    EXPECT_EQ(written.bytes, utf16("Close\tZu machen\r\n\r\n[frmA]\r\nLbl\\1\\0=b]\r\n"));

    struct Case {
        const char* what;
        LangFileContent content;
        const char* named;  // in the problem
    };
    const QList<Case> refused{
        {"a key that reads as a section header", {{}, {{"frmA", {{"[a", "b]"}}}}}, "[a"},
        {"a key holding =", {{}, {{"frmA", {{"a=b", "c"}}}}}, "a=b"},
        {"an empty window name", {{}, {{"", {{"a", "b"}}}}}, "window name"},
        {"a line over the reader's limit", {{}, {{"frmA", {{QString(9000, u'k'), "v"}}}}}, "longer than"},
        {"more than the reader takes", {{{QString(8000, u'x'), QString(100, u'y')}}, {}}, nullptr},
    };
    for (const Case& c : refused) {
        LangFileContent content = c.content;
        if (!c.named) {  // 600 pairs of 16 KB: over 8 MiB
            // The numbered prefixes keep the 600 defaults distinct, and SortCommonPairs orders
            // them, so size is the fault this case tests.
            for (int i = 1; i < 600; ++i) content.common.append({QString::number(i) + QString(8000, u'x'), QString(100, u'y')});
            SortCommonPairs(content);
        }
        const LangWriteResult result = SerializeLangFileChecked(content);
        // A refused content yields no bytes at all, never a partial file.
        EXPECT_TRUE(result.bytes.isEmpty()) << c.what;
        EXPECT_FALSE(result.problem.isEmpty()) << c.what;
        if (c.named) EXPECT_TRUE(result.problem.contains(QLatin1String(c.named))) << c.what << ": " << result.problem.toStdString();
    }
}

TEST(InterfaceTexts, TranslatableLines)
{
    struct Case {
        QString text;
        int kind;
        QList<TextLine> lines;
    };
    // Each TextLine holds the line index, the text offered for translation, and the line's raw
    // part. Times, numbers, "#1", "+/-", dashes and blanks yield nothing. A caption keeps "=1" as
    // text, while a lookup splits at the last "=" ("A=b=2" gives "A=b"), drops lines with an empty
    // name or none, and trims "Part Armed ". Indexes count the skipped lines too.
    const QList<Case> cases{
        {"10:30", KindCaption, {}},
        {"#1", KindCaption, {}},
        {"+/-", KindCaption, {}},
        {"+/- 5", KindCaption, {}},
        {"125", KindCaption, {}},
        {"-", KindCaption, {}},
        {"-12", KindCaption, {}},
        {"  ", KindCaption, {}},
        {"  Zone name  ", KindCaption, {{0, "Zone name", "  Zone name  "}}},
        {"Full Armed=1", KindCaption, {{0, "Full Armed=1", "Full Armed=1"}}},
        {"Full Armed=1", KindLookup, {{0, "Full Armed", "Full Armed"}}},
        {"Off=0\n=1\nNo value\nA=b=2\n07:00=3\nPart Armed =2", KindLookup,
         {{0, "Off", "Off"}, {3, "A=b", "A=b"}, {5, "Part Armed", "Part Armed "}}},
        {"Yes\r\n12\r\nNo", KindHint, {{0, "Yes", "Yes"}, {2, "No", "No"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslatableLines(c.text, c.kind), c.lines) << c.text.toStdString();
}

TEST(InterfaceTexts, ReplacingALineKeepsTheRest)
{
    // In a lookup, the value after the last "=" is kept: "Full Armed=1" becomes "Voll=1" and
    // "A=b=2" becomes "X=2".
    EXPECT_EQ(ReplaceTextLine("Off=0\nFull Armed=1", 1, "Voll", KindLookup), "Off=0\nVoll=1");
    EXPECT_EQ(ReplaceTextLine("A=b=2", 0, "X", KindLookup), "X=2");
    EXPECT_EQ(ReplaceTextLine("Yes\nNo", 1, "Nein", KindHint), "Yes\nNein");
    EXPECT_EQ(ReplaceTextLine("Yes", 3, "Nein", KindHint), "Yes") << "a missing line is not made up";
}

TEST(InterfaceTexts, CollectionListsEachTextOnceAndNamesTheWindows)
{
    InterfaceTexts texts;
    texts.add({"MainForm", "Vantor", {{"FileOpen", "TAction", KindCaption, {0, "Open", "Open"}}}});
    texts.add({"frmTmplNew", "New Template", {{"OkBtn", "TButton", KindCaption, {0, "Open", "Open"}},
                                              {"Lbl", "TLabel", KindCaption, {0, "apple", "apple"}}}});
    // A second OkBtn text in a window that already has one is ignored, so "Changed" never appears.
    texts.add({"frmTmplNew", "New Template", {{"OkBtn", "TButton", KindCaption, {0, "Changed", "Changed"}}}});
    texts.add({"monWLess_6", "Monitor", {}});
    texts.add({"panWLess_10", "", {}});
    texts.add({"lgvWLess_6", "Log", {}});
    texts.add({"repWLess", "Parameters", {}});
    texts.add({"repTempl", "Template List", {}});
    // "Open" is listed once although two windows use it.
    EXPECT_EQ(texts.distinctTexts(), (QStringList{"apple", "Open"}));
    EXPECT_EQ(texts.window("frmTmplNew")->texts.size(), 2) << "the first default of a key is kept";
    // The common line comes first and MainForm is shown as "Application". Windows without texts
    // are still listed, except repWLess, which is left out while repTempl is listed.
    EXPECT_EQ(texts.windowListLines(),
              (QStringList{"Common Translation", "Application~MainForm", "New Template~frmTmplNew", "6 Monitor~monWLess_6",
                           "10 Panes~panWLess_10", "6 Log View~lgvWLess_6", "Template List~repTempl"}));
    // The window name is the part after "~".
    EXPECT_EQ(WindowOfListLine("6 Monitor~monWLess_6"), "monWLess_6");
    EXPECT_EQ(WindowOfListLine(CommonTranslationLine), "");
}

TEST(InterfaceTexts, MessageTablesAndRangeHintsFollowTheLanguage)
{
    const QStringList english{"Value Range", "Line one\nLine two", "10:30"};
    LangTable table;
    table.setCommonAlternative("Value Range", "Wertebereich");
    table.setCommonAlternative("Line two", "Zeile zwei");
    table.setWindowEntry("MainForm", "NS1\\1\\0", "Zeile eins");
    // Element 1's first line takes the window entry NS1\1\0, and its second line takes the common
    // alternative. "10:30" is not translatable and stays as it is.
    EXPECT_EQ(TranslatedMessageTable("MainForm", "NS", english, &table),
              (QStringList{"Wertebereich", "Zeile eins\nZeile zwei", "10:30"}));
    // Without a table, the English texts come back unchanged.
    EXPECT_EQ(TranslatedMessageTable("MainForm", "NS", english, nullptr), english);
    EXPECT_EQ(MessageTableTexts("NS", "NoteStrings", english).size(), 3);

    // Changes a global table; RestoreEnglishTexts below resets it so that later tests see English
    // again.
    MessageTexts[50] = "Wertebereich";
    // Only the leading "Value Range" is replaced; the bracketed range is kept.
    EXPECT_EQ(TranslatedRangeHint("Value Range: [0 - 63]"), "Wertebereich: [0 - 63]");
    EXPECT_EQ(TranslatedRangeHint("Delay"), "Delay");
    RestoreEnglishTexts();
    EXPECT_EQ(TranslatedRangeHint("Value Range: [0 - 63]"), "Value Range: [0 - 63]");
}

TEST(LangXliff, RoundTripIsByteForByteAndUntranslatedTextsAreOffered)
{
    const QByteArray bytes = golden("lang-known.olt.uni");
    const LangFileContent content = *ParseLangFile(bytes).content;
    XliffOptions options;
    // Texts without an alternative are offered as units with an empty target marked as needing
    // translation.
    options.untranslated = {"Open", "&File"};
    const QByteArray xml = LangToXliff(content, options);
    EXPECT_TRUE(xml.contains("<source>Open</source>"));
    EXPECT_TRUE(xml.contains("resname=\"frmTmplNew\""));
    const XliffReadResult back = XliffToLang(xml);
    ASSERT_TRUE(back.content) << back.problem.toStdString();
    // The offered units add nothing on the way back, so the file is reproduced exactly.
    EXPECT_EQ(SerializeLangFile(*back.content), bytes);

    // A translator fills the untranslated unit: it lands at its sorted place.
    QString translated = QString::fromUtf8(xml);
    translated.replace(QRegularExpression(R"((<source>Open</source>\s*)<target state="needs-translation"></target>)"),
                       R"(\1<target>Öffnen</target>)");
    // Guards against the pattern failing to match, which would leave the filled check testing
    // unchanged text.
    ASSERT_NE(translated.toUtf8(), xml) << xml.toStdString();
    const LangFileContent filled = *XliffToLang(translated.toUtf8()).content;
    EXPECT_EQ(filled.common[4], (LangCommonPair{"Open", "Öffnen"}));  // after "OK"
}

// Elements nested far deeper than any XLIFF file nests them are refused where the depth is passed,
// without recursion: 100,000 levels inside one target once ran the stack out.
TEST(LangXliff, DeepNestingIsRefusedWithItsPosition)
{
    const QByteArray head = "<xliff version=\"1.2\"><file><body><group resname=\"Common Translation\">"
                            "<trans-unit id=\"c1\"><source>OK</source>\n<target>";
    QByteArray deep = head;
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    deep += "Gut";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    deep += "</target></trans-unit></group></body></file></xliff>";
    const XliffReadResult read = XliffToLang(deep);
    EXPECT_FALSE(read.content);
    // With six elements open, the (XliffMaxDepth - 5)-th <g> is the first past the limit. The
    // expected column is the 8 characters of <target> plus three for each <g> up to and including
    // that one.
    EXPECT_TRUE(read.problem.startsWith(QStringLiteral("line 2, column %1:").arg(3 * (XliffMaxDepth - 6) + 8 + 3)))
        << read.problem.toStdString();
    EXPECT_TRUE(read.problem.contains(QString::number(XliffMaxDepth))) << read.problem.toStdString();

    // Inline markup a little deep is text of the target, as before.
    QByteArray shallow = head;
    for (int i = 0; i < 10; ++i) shallow += "<g>";
    shallow += "G<x/>ut";
    for (int i = 0; i < 10; ++i) shallow += "</g>";
    shallow += "</target></trans-unit></group></body></file></xliff>";
    // Ten nested g elements and an empty x element stay within the limit. The markup is dropped
    // and the text "Gut" is kept.
    const XliffReadResult kept = XliffToLang(shallow);
    ASSERT_TRUE(kept.content) << kept.problem.toStdString();
    EXPECT_EQ(kept.content->common, (QList<LangCommonPair>{{"OK", "Gut"}}));
}

TEST(LangXliff, BadInputIsRefused)
{
    // Truncated XML, a document type with an entity declaration, and a root other than xliff are
    // all refused.
    EXPECT_FALSE(XliffToLang("<xliff><file><body><trans-unit>").content);
    EXPECT_FALSE(XliffToLang("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><xliff/>").content);
    EXPECT_FALSE(XliffToLang("<html/>").content);
    // BEL cannot be written in XML 1.0, so the conversion throws instead of producing XML.
    EXPECT_THROW(LangToXliff({{{"Bell\x07", "x"}}, {}}), std::runtime_error);
}
