#pragma once
// TData1: the shared store of the open work. One instance, Data1, lives for the whole run and
// owns the memory images, the configuration file and the reference copy of the panel image.

#include "core/DynForms.h"
#include "core/IniFile.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Run-wide modes, read from the configuration when the data module starts and constant after
// that (tests set them directly); interface thread.
// The maker's internal functions are shown: [Configuration] HVAccess=1.
extern bool InternalMode;
// The installation runs the US edition: [Configuration] Edition=US in the configuration file.
extern bool USEdition;

// User levels. The low four bits carry the rights; 0x10 marks an installer account.
enum UserLevelCode : int { ulSupervisor = 1, ulTechnician = 2, ulOperator = 4, ulInstaller = 17 };

struct DataModuleFolders {
    QString program;  // empty: the folder of the program file
    QString user;     // empty: $APPDATA/Halvern, else the XDG configuration folder
    // Tools that only need the images and tables (the command-line companion) leave the
    // configuration alone: no file is opened or written and the modes stay as they are.
    bool openSettings = true;
    // Non-empty: the configuration file to use instead of the usual one (made when missing), so
    // that two users, or a test and a user, of one program folder keep their settings apart.
    QString settingsFile;
};

class TData1 : public QObject {
    Q_OBJECT
public:
    using Folders = DataModuleFolders;

    // Runs the data module's part of the start: folders, configuration file, trace, modes.
    explicit TData1(QObject* owner = nullptr, const Folders& folders = {});
    ~TData1() override;

    // ---- Components
    TDataInfo* ParData;
    TDataInfo* Status;
    TDataInfo* Names;
    TDataInfo* Log;
    TDataInfo* Temp;
    TParameter* RP_PCode;
    TParameter* DynForms;
    TParameter* CPNames;
    TParameter* PelZ2WRFHoles;
    TParameter* ParLang;  // panel languages and the characters allowed in panel texts

    // ---- Fields
    QByteArray ReferenceImage;
    unsigned PanelType = 0;
    int UserLevel = 0;
    int DataLoaded = 0;
    QString LogUploadTime;
    QString ExportFolder;
    QString PanelVersion;
    QString PanelModelName;
    QString ProgramFolder;
    // Where the files the program reads beside itself are found: share/vantor of an
    // installation, else ProgramFolder (AppFolders::DataFolder).
    QString DataFolder;
    QString UserFolder;
    TParameter* RPAccessCodeParam = nullptr;
    bool ImageAbsent = false;
    bool KeepReferenceImage = true;
    std::unique_ptr<IniFile> Settings;
    QString AppTitle;

    // Outside internal mode the window layer shows the splash for at least this long.
    static constexpr int SplashMilliseconds = 1500;
    bool WantsSplash() const { return !InternalMode; }

    // The RP access-code parameter of the map serving a panel type; set by whoever creates the
    // parameter maps. Returns null for a type without map.
    std::function<TParameter*(unsigned type)> AccessCodeParamFor;

    void SetUpImagesForType();
    void UpdateModelName();
    QString ModelNameFor(unsigned type, const QString& version) const;
    void SetReferenceImage(const uint8_t* bytes, int length);
    // Excluded ranges of a version; type 0 means PanelType.
    QStringList RangesFor(const QString& version, int purpose, unsigned type = 0) const;

    int ShowDynForm(const QString& name, int mode) { return m_dynForms.ShowDynForm(name, mode); }
    DynFormService& DynFormServ() { return m_dynForms; }

    // Records a moment of the program's life in [Debug], with the number that identifies this
    // run of the program (its process ID). Failures to write are ignored: tracing never stops
    // the program.
    void WriteDebug(const QString& key);

private:
    void createComponents();
    // Chooses and opens the configuration file, records the start, reads the run-wide modes.
    void openSettings(const QString& settingsFile);
    DynFormService m_dynForms;
};

// The program's data module, set by the first TData1 created on the interface thread; read on
// that thread only. Tools, tests and worker threads make their own TData1 and pass it where it
// is needed.
extern TData1* Data1;
