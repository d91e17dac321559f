/*
 * Sets up the data module: the run-wide modes, the Data1 pointer, the five memory images, the
 * lookup parameters, the folders and the configuration file. The constructor builds the
 * components, resolves folders, and optionally opens the settings, which sets InternalMode and
 * USEdition. It then derives UserLevel from the mode, and only after that claims Data1 under the
 * mutex. SetUpImagesForType resizes the images for PanelType and refreshes the model name, and the
 * destructor gives Data1 up only if this instance holds it.
 */
#include "core/DataModule.h"

#include "core/AppFolders.h"
#include "core/Versions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <mutex>

bool InternalMode = false;
bool USEdition = false;
TData1* Data1 = nullptr;

namespace {

// Workers may make data modules of their own (a backup uploads several panels at once, each
// into its own); they never become the program's, and taking or giving up the place is guarded.
std::mutex g_data1Mutex;

// Without an application object, every thread counts as the interface thread.
bool onInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

} // namespace

namespace {

const QString kConfiguration = QStringLiteral("Configuration");

// Unless told otherwise an image has four-byte records and no record flag; Length is a starting
// value that later setup or a file read changes.
TDataInfo* makeImage(QObject* owner, const char* name, const char* address, int length, int recordLength = 4,
                     bool record = false)
{
    auto* image = new TDataInfo(owner, QLatin1String(name));
    image->Address = address;
    image->Length = length;
    image->RecordLength = recordLength;
    image->Record = record;
    return image;
}

TParameter* makeParameter(QObject* owner, const char* name)
{
    return new TParameter(owner, QLatin1String(name));
}

// Each line is "name=code", codes 0 to 29 in order, for ParLang's lookup list.
QStringList panelLanguages()
{
    return {QStringLiteral("English=0"),        QStringLiteral("Dutch=1"),           QStringLiteral("French=2"),
            QStringLiteral("Spanish=3"),        QStringLiteral("Hebrew=4"),          QStringLiteral("German=5"),
            QStringLiteral("Danish=6"),         QStringLiteral("Finnish=7"),         QStringLiteral("Italian=8"),
            QStringLiteral("Flemish=9"),        QStringLiteral("French KTLM=10"),    QStringLiteral("German Varnel=11"),
            QStringLiteral("Danish Ostrun=12"), QStringLiteral("Hungarian=13"),      QStringLiteral("Swedish=14"),
            QStringLiteral("Russian=15"),       QStringLiteral("Italian=16"),        QStringLiteral("Portuguese=17"),
            QStringLiteral("Swedish=18"),       QStringLiteral("Norwagian=19"),      QStringLiteral("Chinese=20"),
            QStringLiteral("Icelandic=21"),     QStringLiteral("German Second=22"),  QStringLiteral("Italiam Pelgra=23"),
            QStringLiteral("French Corbani=24"), QStringLiteral("Spanish Corbani=25"), QStringLiteral("Dutch Corbani=26"),
            QStringLiteral("Italian Corbani=27"), QStringLiteral("German Corbani=28"), QStringLiteral("Czech=29")};
}

} // namespace

TData1::TData1(QObject* owner, const Folders& folders) : QObject(owner)
{
    setObjectName(QStringLiteral("Data1"));
    createComponents();
    // RP_PCode is bound to Temp, so Temp gets its buffer at once.
    Temp->allocateBuffer(Temp->Length);

    UserFolder = folders.user.isEmpty() ? AppFolders::UserFolder() : folders.user;
    AppTitle = QStringLiteral("My ORVA Vovavu Dorezevire");
    ProgramFolder = AppFolders::NormalizeProgramFolder(folders.program.isEmpty() ? AppFolders::ProgramFolder()
                                                                                 : folders.program);
    DataFolder = AppFolders::DataFolder(ProgramFolder);
    if (folders.openSettings) openSettings(folders.settingsFile);
    // After openSettings, which may set InternalMode; with the settings left closed, a mode
    // already set, as by a test, decides.
    UserLevel = InternalMode ? ulSupervisor : ulOperator;
    DataLoaded = 0;
    // Taken last, so Data1 never points at a half-built module; a second module, or one made on a
    // worker thread, stays private.
    std::lock_guard guard(g_data1Mutex);
    if (!Data1 && onInterfaceThread()) Data1 = this;
}

void TData1::openSettings(const QString& settingsFile)
{
    QDir().mkpath(UserFolder);
    if (settingsFile.isEmpty()) {
        Settings = AppFolders::OpenSettings(ProgramFolder, UserFolder);
    } else {
        // A given settings file may lie outside the user folder, so its own folder is made too.
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        Settings = std::make_unique<IniFile>(QFileInfo(settingsFile).absoluteFilePath());
    }
    WriteDebug(QStringLiteral("DataModuleCreate"));
    // HVAccess must be exactly "1"; Edition is compared without case, so "us" also selects the US
    // edition.
    InternalMode = Settings->ReadString(kConfiguration, QStringLiteral("HVAccess")) == QLatin1String("1");
    USEdition = Settings->ReadString(kConfiguration, QStringLiteral("Edition")).compare(
                    QLatin1String("US"), Qt::CaseInsensitive) == 0;
}

TData1::~TData1()
{
    WriteDebug(QStringLiteral("DataModuleDestroy"));
    std::lock_guard guard(g_data1Mutex);
    if (Data1 == this) Data1 = nullptr;
}

void TData1::createComponents()
{
    ParData = makeImage(this, "ParData", "0", 118);
    Status = makeImage(this, "Status", "0x2000", 1, 1, true);
    Names = makeImage(this, "Names", "0", 1120);
    // Status and Log are record images; Log's record length becomes 8 once a type with data files
    // is set up.
    Log = makeImage(this, "Log", "1", 100, 5, true);
    Temp = makeImage(this, "Temp", "0", 100);

    RP_PCode = makeParameter(this, "RP_PCode");
    RP_PCode->ParamName = QStringLiteral("RP Access Code");
    RP_PCode->DataInfo = Temp;

    DynForms = makeParameter(this, "DynForms");
    DynForms->SetRange(DynFormRegistryLines());

    CPNames = makeParameter(this, "CPNames");
    // The lookup codes are what ModelNameFor searches; Range[0] is the name ModelNameFor gives a
    // ptWLess11 panel with version feature 2.
    CPNames->SetLookUpList({QStringLiteral("Tarvex=101"), QStringLiteral("Holmvar=151"), QStringLiteral("Quillet=15"),
                            QStringLiteral("Brevik=10"), QStringLiteral("Ondara Zenta Broadband=11")});
    CPNames->SetRange({QStringLiteral("Brevik bb")});

    PelZ2WRFHoles = makeParameter(this, "PelZ2WRFHoles");
    PelZ2WRFHoles->SetRange({QStringLiteral("0864-0927"), QStringLiteral("3392-3423"), QStringLiteral("3440-3471")});

    ParLang = makeParameter(this, "ParLang");
    ParLang->SetLookUpList(panelLanguages());
    ParLang->SetRange({QStringLiteral("' ','!','\"','#','&',''','(',')','*','+',',','-','.','/',[0-9],[A-Z]")});
}

void TData1::WriteDebug(const QString& key)
{
    // Nothing is traced while no configuration is open, and a failed write is swallowed.
    if (!Settings) return;
    try {
        Settings->WriteString(QStringLiteral("Debug"), key, QString::number(QCoreApplication::applicationPid()));
    } catch (const EIniFileException&) {
    }
}

void TData1::SetUpImagesForType()
{
    // For a type with data files the access-code parameter comes from the callback, null without
    // one. Names becomes 992 bytes and log records 8 bytes. For any other type these,
    // RPAccessCodeParam included, stay as they were.
    if (ExpectedImageLength(PanelType) != 0) {
        RPAccessCodeParam = AccessCodeParamFor ? AccessCodeParamFor(PanelType) : nullptr;
        Names->Length = 992;
        Log->RecordLength = 8;
    }
    // Zero for a type without data files.
    ParData->Length = ExpectedImageLength(PanelType);
    // RP_PCode takes the conversion, sizes, data type and range of the map's access-code
    // parameter.
    if (RPAccessCodeParam) {
        RP_PCode->SetCharConvert(RPAccessCodeParam->CharConvert());
        RP_PCode->MaxLength = RPAccessCodeParam->MaxLength;
        RP_PCode->CharLength = RPAccessCodeParam->CharLength;
        RP_PCode->DataType = RPAccessCodeParam->DataType;
        RP_PCode->Range = RPAccessCodeParam->Range;
    }
    // Filled with 0xFF, which VersionLabelText reads as no panel signature.
    Names->allocateBuffer(Names->Length, 0xFF);
    Names->Modified = false;
    UpdateModelName();
}

QString TData1::ModelNameFor(unsigned type, const QString& version) const
{
    // Versions with feature 17 or 31 switch types ptWLe10 or ptWLe15 to codes 101 or 151 before
    // the lookup; a code without an entry gives an empty name.
    if (type == ptWLess11 && !version.isEmpty() && VersionHasFeature(version, 2, ptWLess11))
        return CPNames->Range.value(0);
    int code = int(type);
    if (type == ptWLe10 && !version.isEmpty() && VersionHasFeature(version, 17, ptWLe10)) code = 101;
    if (type == ptWLe15 && !version.isEmpty() && VersionHasFeature(version, 31, ptWLe15)) code = 151;
    const int line = CPNames->FindLookUpValue(code);
    return line < 0 ? QString() : CPNames->GetLookUpName(line);
}

void TData1::UpdateModelName()
{
    PanelModelName = ModelNameFor(PanelType, PanelVersion);
}

void TData1::SetReferenceImage(const uint8_t* bytes, int length)
{
    // With KeepReferenceImage off the old reference stays; a negative length stores an empty one.
    if (!KeepReferenceImage) return;
    ReferenceImage = QByteArray(reinterpret_cast<const char*>(bytes), std::max(length, 0));
}

QStringList TData1::RangesFor(const QString& version, int purpose, unsigned type) const
{
    return ::RangesFor(version, purpose, type == 0 ? PanelType : type, USEdition);
}
