/*
 * Tests the data module and the folder rules of AppFolders. They cover how constructing a module
 * reads Vantor.ini to set the global InternalMode and USEdition flags and the user level, and
 * where the settings file and data folder lie for a build folder and for an installed layout. They
 * also cover the image sizes fixed at construction, what SetUpImagesForType changes for a panel
 * type, model names, ranges, and which module becomes the global Data1. Each fixture test works in
 * a fresh temporary folder. Module construction writes the global flags, so the fixture clears
 * them before and after every test.
 */
#include "core/AppFolders.h"
#include "core/DataModule.h"
#include "tests/support/CoreAppEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test gets its own temporary tree: a "prog" folder that exists and a "user" folder that does
// not, so the tests can see whether the module creates the user folder.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Construction sets these globals from the configuration, so a value left by one case or
        // test would otherwise decide the next test's expectations.
        InternalMode = USEdition = false;
        program = dir.filePath("prog");
        user = dir.filePath("user");
        // Only the program folder is made here; StartModesFollowTheConfiguration expects the
        // module itself to create the user folder.
        QDir().mkpath(program);
    }
    // Tests such as ReferenceImageAndRanges set USEdition directly, so it is cleared again here.
    void TearDown() override { InternalMode = USEdition = false; }

    // Opening with WriteOnly truncates the file, so each call replaces the whole configuration,
    // including entries a previous module wrote.
    void writeConfig(const QByteArray& text)
    {
        QFile file(program + "/Vantor.ini");
        // An ASSERT inside a void helper only leaves the helper; the calling test goes on with
        // whatever file is already there.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Builds a module with no parent from the two fixture folders. Its settings are read from the
    // program folder's Vantor.ini, which is where writeConfig writes.
    std::unique_ptr<TData1> create() { return std::make_unique<TData1>(nullptr, TData1::Folders{program, user}); }

    // Removes the whole tree, and any files the modules wrote, when the fixture is destroyed.
    QTemporaryDir dir;
    QString program, user;
};

} // namespace

// HVAccess=1 gives internal mode, user level 1 and no splash. Any other value, or no file content
// at all, gives level 4 with a splash. Edition=us in lower case still sets USEdition. Every start
// also writes TestWrite=1 and a DataModuleCreate entry back into the settings.
TEST_F(DataModuleTest, StartModesFollowTheConfiguration)
{
    const struct {
        const char* config;
        bool internal;
        int level;
        bool us;
    } cases[] = {
        {"[Configuration]\nHVAccess=1\n", true, 1, false},
        {"[Configuration]\nHVAccess=2\nEdition=us\n", false, 4, true},
        {"", false, 4, false},
    };
    // All cases share one folder pair, and each module is destroyed at the end of its iteration,
    // before the next case rewrites the file.
    for (const auto& c : cases) {
        writeConfig(c.config);
        auto data = create();
        EXPECT_EQ(InternalMode, c.internal) << c.config;
        EXPECT_EQ(data->UserLevel, c.level) << c.config;
        EXPECT_EQ(data->WantsSplash(), !c.internal) << c.config;
        EXPECT_EQ(USEdition, c.us) << c.config;
        EXPECT_EQ(data->Settings->ReadString("Configuration", "TestWrite"), QStringLiteral("1"));
        // The content of this entry is not checked, only that construction wrote one.
        EXPECT_FALSE(data->Settings->ReadString("Debug", "DataModuleCreate").isEmpty());
        EXPECT_EQ(data->AppTitle, QStringLiteral("My ORVA Vovavu Dorezevire"));
        EXPECT_EQ(data->Temp->bufferSize(), 100);
        EXPECT_TRUE(QDir(user).exists());
    }
    { auto data = create(); }
    // A separate reader is used because the module that wrote the entry no longer exists.
    IniFile ini(program + "/Vantor.ini");
    EXPECT_TRUE(ini.ValueExists("Debug", "DataModuleDestroy"));
}

// A configuration file of the user's choice is made when missing and read at the next start; the
// program folder's file is left alone.
TEST_F(DataModuleTest, AChosenConfigurationFileKeepsItsOwnSettings)
{
    writeConfig("[Configuration]\nHVAccess=1\n");
    const QString chosen = dir.filePath("mine/settings.ini");
    {
        // The designated settingsFile points outside both folders; the file does not exist yet.
        TData1 data(nullptr, TData1::Folders{.program = program, .user = user, .settingsFile = chosen});
        EXPECT_EQ(data.Settings->FileName(), chosen);
        // The chosen file is missing, so the program folder's HVAccess=1 is not read and internal
        // mode stays off.
        EXPECT_FALSE(InternalMode);
        // This value goes to the chosen file, which exists once the module is destroyed at the end
        // of the block.
        data.Settings->WriteString("Configuration", "HVAccess", "1");
    }
    EXPECT_TRUE(QFile::exists(chosen));
    // Cleared so that only the second start, reading the chosen file, can set the flag again.
    InternalMode = false;
    TData1 again(nullptr, TData1::Folders{.program = program, .user = user, .settingsFile = chosen});
    EXPECT_TRUE(InternalMode);
    // No DataModuleCreate entry here shows neither start wrote to the program folder's file.
    EXPECT_FALSE(IniFile(program + "/Vantor.ini").ValueExists("Debug", "DataModuleCreate"));
}

// These values are set at construction and do not depend on a panel type. ParData gets no buffer
// until one is set up, and is also reachable as a child object named "ParData".
TEST_F(DataModuleTest, DesignSettingsOfTheImages)
{
    auto data = create();
    EXPECT_EQ(data->Status->startAddress(), 0x2000);
    EXPECT_EQ(data->Status->byteSize(), 1);
    EXPECT_EQ(data->Log->byteSize(), 500);
    EXPECT_EQ(data->Names->Length, 1120);
    EXPECT_FALSE(data->ParData->hasBuffer());
    EXPECT_EQ(data->findChild<TDataInfo*>("ParData"), data->ParData);
    EXPECT_EQ(data->PelZ2WRFHoles->Range.size(), 3);
    EXPECT_EQ(data->DynForms->Range.last(), QStringLiteral("All=35"));
    EXPECT_EQ(data->ParLang->GetLookUpValByName(QStringLiteral("Czech")), 29);
}

// SetUpImagesForType reads PanelType and PanelVersion. It asks AccessCodeParamFor for the
// access-code parameter, copies its limits into RP_PCode, sizes ParData and the log records, fills
// a fresh Names buffer and clears Names' Modified flag.
TEST_F(DataModuleTest, SetUpImagesForType)
{
    auto data = create();
    TParameter accessCode;
    accessCode.MaxLength = 6;
    accessCode.DataType = dtMBInt;
    accessCode.CharLength = cl4Bits;
    accessCode.Range = {QStringLiteral("[0-9]")};
    // Only type 10 has an access-code parameter here; any other type gets null.
    data->AccessCodeParamFor = [&](unsigned type) { return type == 10 ? &accessCode : nullptr; };
    data->PanelType = 10;
    data->PanelVersion = QStringLiteral("S5.02.06");
    // Set beforehand so that the check below shows setup clears the flag.
    data->Names->Modified = true;

    data->SetUpImagesForType();
    EXPECT_EQ(data->RPAccessCodeParam, &accessCode);
    EXPECT_EQ(data->RP_PCode->MaxLength, 6);
    EXPECT_EQ(data->RP_PCode->DataType, dtMBInt);
    EXPECT_EQ(data->RP_PCode->Range, accessCode.Range);
    EXPECT_EQ(data->ParData->Length, 4096);
    // ParData gets a length but no buffer at this stage.
    EXPECT_FALSE(data->ParData->hasBuffer()) << "the parameter image is left to whoever fills it";
    EXPECT_EQ(data->Log->RecordLength, 8);
    // ASSERT, because the next line indexes the last of the 992 bytes.
    ASSERT_EQ(data->Names->bufferSize(), 992);
    EXPECT_EQ(data->Names->Buffer()[991], 0xFF);
    EXPECT_FALSE(data->Names->Modified);
    EXPECT_EQ(data->PanelModelName, QStringLiteral("Tarvex"));

    // Type 7 has no layout here: ParData's length drops to 0 and the model name is cleared, so a
    // second setup does not keep values from the first.
    data->PanelType = 7;
    data->SetUpImagesForType();
    EXPECT_EQ(data->ParData->Length, 0);
    EXPECT_TRUE(data->PanelModelName.isEmpty());
}

// The name depends on both type and firmware version. An empty version gets the same name as the
// older firmware for types 10 and 11, and type 6 gets none.
TEST_F(DataModuleTest, ModelNames)
{
    auto data = create();
    const struct {
        unsigned type;
        const char* version;
        const char* name;
    } cases[] = {
        {11, "S0.70.00", "Brevik bb"}, {11, "S0.40.00", "Ondara Zenta Broadband"}, {11, "", "Ondara Zenta Broadband"},
        {10, "S5.00.00", "Tarvex"},    {10, "S3.00.00", "Brevik"},                 {10, "", "Brevik"},
        {15, "S4.10.00", "Holmvar"},   {15, "S4.00.00", "Quillet"},                {6, "S0.70.00", ""},
    };
    // The version is converted as Latin-1, and the failure message names the case by type and
    // version.
    for (const auto& c : cases)
        EXPECT_EQ(data->ModelNameFor(c.type, QString::fromLatin1(c.version)), QString::fromLatin1(c.name))
            << c.type << " " << c.version;
}

// SetReferenceImage copies the given bytes into ReferenceImage. With KeepReferenceImage false, a
// later call leaves the stored copy alone, so the size stays 3 instead of becoming 1.
TEST_F(DataModuleTest, ReferenceImageAndRanges)
{
    auto data = create();
    const uint8_t bytes[] = {1, 2, 3};
    data->SetReferenceImage(bytes, 3);
    EXPECT_EQ(data->ReferenceImage, QByteArray("\1\2\3"));
    data->KeepReferenceImage = false;
    data->SetReferenceImage(bytes, 1);
    EXPECT_EQ(data->ReferenceImage.size(), 3);

    // RangesFor uses PanelType unless a type is passed as the third argument, as in the S0.40.00
    // call.
    data->PanelType = 10;
    EXPECT_EQ(data->RangesFor(QStringLiteral("S5.02.06"), 1).size(), 9);
    EXPECT_EQ(data->RangesFor(QStringLiteral("S0.40.00"), 1, 11).size(), 6);
    // The number of ranges also depends on the global edition flag and on the user level passed;
    // TearDown clears the flag again.
    USEdition = true;
    EXPECT_EQ(data->RangesFor(QStringLiteral("S5.02.06"), 4).size(), 3);
}

// The program sits in usr/bin with no Vantor.ini beside it, so it counts as installed. The test
// expects it to read the edition from usr/share/vantor/Vantor.ini, use that folder as DataFolder
// and keep its settings in the user folder.
TEST_F(DataModuleTest, AnInstalledProgramReadsItsEditionFromTheShippedTemplate)
{
    const QString bin = dir.filePath("usr/bin"), data = dir.filePath("usr/share/vantor");
    QDir().mkpath(bin);
    QDir().mkpath(data);
    QFile shipped(data + "/Vantor.ini");
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.write("[Configuration]\nEdition=US\n");
    shipped.close();

    // Only the program and user folders are given; the data folder is found from the program
    // folder's location.
    auto module = std::make_unique<TData1>(nullptr, TData1::Folders{bin, user});
    EXPECT_TRUE(USEdition);
    EXPECT_EQ(module->DataFolder, data);
    EXPECT_EQ(module->Settings->FileName(), user + "/Vantor.ini");
    // In contrast, "prog" has no usr/share sibling, and DataFolder stays the program folder.
    EXPECT_EQ(create()->DataFolder, program);  // a build folder keeps its data beside the program
}

// The administrator's template in the system configuration folder comes before the shipped one
// when a user's copy is first made; without it the shipped one serves. Neither is written.
TEST_F(DataModuleTest, AnInstalledProgramPrefersTheSystemTemplate)
{
    const QString bin = dir.filePath("usr/bin"), data = dir.filePath("usr/share/vantor"), etc = dir.filePath("etc/vantor");
    for (const QString& folder : {bin, data, etc}) QDir().mkpath(folder);
    // The ASSERT returns only from the lambda; a failed write shows up later as a content
    // mismatch.
    const auto write = [](const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Returns an empty array for a missing file, so the comparisons fail instead of stopping the
    // test.
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The two templates differ in Edition and in whether Language is set, so the values read back
    // show which template the user's copy came from.
    const QByteArray shipped = "[Configuration]\nEdition=\nLanguage=1\n", local = "[Configuration]\nEdition=US\n";
    write(data + "/Vantor.ini", shipped);
    write(etc + "/Vantor.ini", local);

    {
        // The third argument is the system configuration folder that is searched first.
        auto settings = AppFolders::OpenSettings(bin, user, etc);
        EXPECT_EQ(settings->FileName(), user + "/Vantor.ini");
        EXPECT_EQ(settings->ReadString("Configuration", "Edition"), QStringLiteral("US"));
        // This write goes to the user's copy; the checks after the block show that neither
        // template changed.
        settings->WriteString("Configuration", "Language", "2");
    }
    EXPECT_EQ(read(etc + "/Vantor.ini"), local);
    EXPECT_EQ(read(data + "/Vantor.ini"), shipped);

    // Without a system template (or with a folder in its place) the shipped one is copied.
    const QString other = dir.filePath("other");
    // mkpath makes a directory named Vantor.ini, so the path exists but is not a file and must not
    // be taken as the template.
    QDir().mkpath(dir.filePath("etc2/vantor/Vantor.ini"));
    auto settings = AppFolders::OpenSettings(bin, other, dir.filePath("etc2/vantor"));
    // The user's copy is byte for byte the shipped file, so Language is 1 in it.
    EXPECT_EQ(read(other + "/Vantor.ini"), shipped);
    EXPECT_EQ(settings->ReadString("Configuration", "Language"), QStringLiteral("1"));

    // A program run from its build folder keeps its own copy and never reads the system template.
    EXPECT_EQ(AppFolders::OpenSettings(program, user, etc)->ReadString("Configuration", "Edition"), QString());
}

// Data1 is the module global. A module built on a worker thread must not set it, even while no
// other module exists, and must not replace the one built on the application thread. Destroying
// the application-thread module clears Data1.
TEST_F(DataModuleTest, ModulesOfWorkerThreadsNeverBecomeTheProgramsOne)
{
    // The application object is a precondition: without it there is no main thread for the module
    // to compare against.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_EQ(Data1, nullptr);
    const auto onWorker = [] {
        std::thread([] {
            // openSettings = false skips opening a settings file, so no folders are needed.
            TData1 worker(nullptr, DataModuleFolders{.openSettings = false});
            EXPECT_NE(Data1, &worker);
        }).join();
    };
    // Called once with no module on the main thread and once while one exists, covering both ways
    // a worker module could take over Data1.
    onWorker();
    EXPECT_EQ(Data1, nullptr);
    {
        TData1 program(nullptr, DataModuleFolders{.openSettings = false});
        EXPECT_EQ(Data1, &program);
        onWorker();
        EXPECT_EQ(Data1, &program);
    }
    // The program module left scope, so Data1 is cleared, not left pointing at it.
    EXPECT_EQ(Data1, nullptr);
}

// DataFileNameFor trims spaces, replaces each of / : * ? with '_', prefixes a leading dot with '_'
// and appends ".srp". For example, " Site 42 " becomes "Site 42.srp". An empty text gives an empty
// name, not ".srp".
TEST(AppFoldersTest, DataFileNamesFromPanelTexts)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {{"10000002", "10000002.srp"}, {" Site 42 ", "Site 42.srp"}, {"a/b:c*?", "a_b_c__.srp"},
                 {".hidden", "_.hidden.srp"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(AppFolders::DataFileNameFor(QLatin1String(c.text)), QLatin1String(c.name)) << c.text;
}
