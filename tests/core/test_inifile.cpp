/*
 * Tests IniFile reading and writing one settings file, and AppFolders deciding which Vantor.ini
 * the program uses. The IniFile tests write a file by hand, open it, and check that section and
 * key names ignore case, that each write reaches the disk at once (a second IniFile on the same
 * path sees it), that comments survive, that Windows-1252 text is read and UTF-8 written, and that
 * an unwritable path throws EIniFileException. The Settings tests give OpenSettings a program
 * folder and a user folder and check which copy it picks: the program folder's when it is
 * writable, a user copy when it is blocked or read-only, and always the user copy in an installed
 * layout. The InstalledLayout fixture builds a usr/bin and usr/share/vantor tree inside a
 * temporary folder.
 */
#include "core/AppFolders.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable or absent file reads as empty, so the content checks fail instead of stopping the
// test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here returns only from this helper; the calling test carries on and is
// marked failed.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(IniFile, KeysAndSectionsIgnoreCaseAndWritesReachTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vantor.ini");
    // The text has a leading comment, spaces around "=", and keys containing "://"; the key is the
    // text before the first "=".
    writeAll(path, "; kept comment\n[Configuration]\nLanguage = 2\n[OrvaUrls]\nhttp://a=anna\nhttp://b=bob\n");

    IniFile ini(path);
    // Both names match in another case, and the value comes back as "2" without the spaces around
    // it.
    EXPECT_EQ(ini.ReadString("configuration", "LANGUAGE"), QStringLiteral("2"));
    // An absent key yields the given default.
    EXPECT_EQ(ini.ReadInteger("Configuration", "ListItemCount", 100), 100);
    // Whole "key=value" lines are returned, in file order.
    EXPECT_EQ(ini.ReadSectionValues("orvaurls"),
              (QStringList{QStringLiteral("http://a=anna"), QStringLiteral("http://b=bob")}));

    // A different case updates the existing key rather than adding a second one. The check further
    // down sees one key still spelled "Language" and one [Configuration] header.
    ini.WriteString("CONFIGURATION", "language", "1");
    // Writing to an absent section creates it.
    ini.WriteString("Debug", "DataModuleCreate", "42");
    IniFile other(path);  // a second reader sees both values without any flush
    EXPECT_EQ(other.ReadString("Configuration", "Language"), QStringLiteral("1"));
    EXPECT_EQ(other.ReadString("Debug", "DataModuleCreate"), QStringLiteral("42"));
    EXPECT_EQ(other.ReadSection("Configuration"), QStringList{QStringLiteral("Language")});

    const QByteArray text = readAll(path);
    // Rewriting the file keeps the comment line that was already there.
    EXPECT_TRUE(text.startsWith("; kept comment\n")) << text.constData();
    EXPECT_EQ(text.count("[Configuration]"), 1) << text.constData();

    ini.DeleteKey("orvaurls", "HTTP://A");
    ini.EraseSection("debug");
    // A fresh reader proves the deletion and the erased section are on the disk.
    IniFile after(path);
    EXPECT_EQ(after.ReadSection("OrvaUrls"), QStringList{QStringLiteral("http://b")});
    EXPECT_FALSE(after.SectionExists("Debug"));
    EXPECT_TRUE(after.ValueExists("configuration", "language"));
}

TEST(IniFile, ReadsOlderWindows1252FilesAndWritesUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vantor.ini");
    // A lone 0xE9 byte is not valid UTF-8; read as Windows-1252 it is é.
    writeAll(path, "[Configuration]\nadminPassword=caf\xe9\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Configuration", "adminPassword"), QStringLiteral("caf\u00e9"));
    // Rewriting stores é as the UTF-8 bytes C3 A9.
    ini.UpdateFile();
    EXPECT_TRUE(readAll(path).contains("caf\xc3\xa9"));
}

TEST(IniFile, UnwritableFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Vantor.ini"));  // a folder stands where the file should be
    IniFile ini(dir.filePath("Vantor.ini"));
    // Reading from a folder path does not throw; it falls back to the given default.
    EXPECT_EQ(ini.ReadString("Configuration", "Language", "1"), QStringLiteral("1"));
    // Writes go straight to the disk, so a path that cannot be written fails at the write itself.
    EXPECT_THROW(ini.WriteString("Configuration", "TestWrite", "1"), EIniFileException);
}

TEST(Settings, WritableProgramFolderKeepsTheProgramCopy)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("prog"), user = dir.filePath("user");
    QDir().mkpath(program);
    // The program folder exists and can be written, so OpenSettings keeps its file there.
    auto settings = AppFolders::OpenSettings(program, user);
    EXPECT_EQ(settings->FileName(), program + "/Vantor.ini");
    // OpenSettings leaves a TestWrite=1 entry in the program copy it chose.
    EXPECT_TRUE(readAll(program + "/Vantor.ini").contains("TestWrite=1"));
    EXPECT_FALSE(QFile::exists(user + "/Vantor.ini"));
}

TEST(Settings, BlockedProgramFolderUsesAFreshUserCopy)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("prog"), user = dir.filePath("user");
    writeAll(program, "not a folder");  // the program "folder" is a file: nothing can be created in it
    auto settings = AppFolders::OpenSettings(program, user);
    // The user folder did not exist before this call; the later check finds the file written
    // there.
    EXPECT_EQ(settings->FileName(), user + "/Vantor.ini");
    settings->WriteString("Configuration", "Language", "2");
    EXPECT_TRUE(readAll(user + "/Vantor.ini").contains("Language=2"));
}

// A program folder that its user may not write: run as an ordinary account so that permission
// bits apply even when the tests run as root.
TEST(SettingsDeathTest, ReadOnlyProgramFolderCopiesTheFileToTheUserFolder)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folders
    QTemporaryDir dir;
    const QString program = dir.filePath("prog"), user = dir.filePath("user");
    QDir().mkpath(program);
    writeAll(program + "/Vantor.ini", "[Configuration]\nLanguage=2\n");
    // Lets the unprivileged account in the child reach the program folder and create the user
    // folder inside this one.
    chmod(QFile::encodeName(dir.path()).constData(), 0777);
    // The program folder and its file are made read-only, so the copy cannot be updated in place.
    chmod(QFile::encodeName(program).constData(), 0555);
    chmod(QFile::encodeName(program + "/Vantor.ini").constData(), 0444);

    // The child drops to group and then user 65534 when running as root, setting the group first
    // because after setuid it could no longer change it. It reports failure to drop with exit code
    // 3, which the expected 0 catches. _exit skips the child's exit handlers and test teardown.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            auto settings = AppFolders::OpenSettings(program, user);
            settings->WriteString("Configuration", "WindowState", "Normal");
            const bool ok = settings->FileName() == user + "/Vantor.ini" &&
                            settings->ReadString("Configuration", "Language") == QLatin1String("2");
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // The parent reads back the user copy that the child created.
    const QByteArray userCopy = readAll(user + "/Vantor.ini");
    EXPECT_TRUE(userCopy.contains("Language=2")) << userCopy.constData();
    EXPECT_TRUE(userCopy.contains("WindowState=Normal")) << userCopy.constData();
    // The read-only program copy is unchanged, byte for byte.
    EXPECT_EQ(readAll(program + "/Vantor.ini"), QByteArray("[Configuration]\nLanguage=2\n"));
    // The folder is made writable again so that the temporary folder and the file in it can be
    // removed.
    chmod(QFile::encodeName(program).constData(), 0755);
}

// An installed program: <prefix>/bin beside <prefix>/share/vantor and <prefix>/lib/vantor.
class InstalledLayout : public ::testing::Test {
protected:
    // Only bin and share/vantor are created. lib/vantor and the user folder are left for each test
    // to create or not.
    void SetUp() override
    {
        prefix = dir.filePath("usr");
        program = prefix + "/bin";
        data = prefix + "/share/vantor";
        user = dir.filePath("home/Halvern");
        QDir().mkpath(program);
        QDir().mkpath(data);
    }
    QTemporaryDir dir;
    QString prefix, program, data, user;
};

TEST_F(InstalledLayout, DataAndLibrariesAreFoundRelativeToTheProgram)
{
    // The data folder beside bin is what distinguishes this layout from the build folder below,
    // which is also named bin.
    EXPECT_TRUE(AppFolders::IsInstalled(program));
    EXPECT_EQ(AppFolders::DataFolder(program), data);
    // A path ending in "/." resolves to the same data folder.
    EXPECT_EQ(AppFolders::DataFolder(program + "/."), data);
    EXPECT_EQ(AppFolders::LibraryFolder(program), program);  // no private libraries installed
    QDir().mkpath(prefix + "/lib/vantor");
    // Once lib/vantor exists, it is preferred over the program folder.
    EXPECT_EQ(AppFolders::LibraryFolder(program), prefix + "/lib/vantor");

    // A build folder has neither: everything is beside the program.
    const QString build = dir.filePath("build/bin");
    QDir().mkpath(build);
    EXPECT_FALSE(AppFolders::IsInstalled(build));
    // Without a share/vantor beside it, data is looked for beside the program.
    EXPECT_EQ(AppFolders::DataFolder(build), build);
    EXPECT_EQ(AppFolders::LibraryFolder(build), build);
}

// The installation's Vantor.ini is a template: the program works on the user's copy and never
// writes the template, although the program and data folders are writable here (as for root).
TEST_F(InstalledLayout, TheShippedConfigurationIsOnlyATemplate)
{
    const QByteArray shipped = "; Selects the edition of this installation.\n[Configuration]\nEdition=US\n";
    // The template includes a comment, so the later byte-for-byte check also shows that the
    // comment survives.
    writeAll(data + "/Vantor.ini", shipped);
    {
        // Scoped so that the second OpenSettings below starts afresh, as a later start of the
        // program would.
        auto settings = AppFolders::OpenSettings(program, user);
        // The user copy is used even though the program and data folders could be written here.
        EXPECT_EQ(settings->FileName(), user + "/Vantor.ini");
        EXPECT_EQ(settings->ReadString("Configuration", "Edition"), QStringLiteral("US"));
        settings->WriteString("Configuration", "Language", "2");
    }
    // The template keeps every byte, comment included.
    EXPECT_EQ(readAll(data + "/Vantor.ini"), shipped);
    EXPECT_FALSE(QFile::exists(program + "/Vantor.ini"));

    // Later starts keep the user's copy; a changed template does not overwrite it.
    writeAll(data + "/Vantor.ini", "[Configuration]\nEdition=\n");
    auto settings = AppFolders::OpenSettings(program, user);
    // The value comes from the user's copy, not from the emptied template.
    EXPECT_EQ(settings->ReadString("Configuration", "Edition"), QStringLiteral("US"));
    EXPECT_EQ(settings->ReadString("Configuration", "Language"), QStringLiteral("2"));
}

TEST_F(InstalledLayout, WithoutATemplateTheUserCopyStartsEmpty)
{
    auto settings = AppFolders::OpenSettings(program, user);
    // Writing creates the user copy even though there was no template to start it from.
    settings->WriteString("Configuration", "WindowState", "Normal");
    EXPECT_EQ(settings->FileName(), user + "/Vantor.ini");
    EXPECT_TRUE(readAll(user + "/Vantor.ini").contains("WindowState=Normal"));
    // No template is created in the data folder.
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList());
}
