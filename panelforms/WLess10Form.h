#pragma once
// TpanWLess_10: the parameter form of panel types 10 and 15. Its pages, groups and fields come
// from the form's layout table; what loading decides for the panel's version (visible pages and
// fields, rebound boxes, grid shapes) is computed without widgets into `State` and then applied.

#include "core/FormLayout.h"
#include "core/WLe10Rules.h"
#include "core/WLe10State.h"
#include "panelforms/FormEngine.h"
#include "params/ParamMaps.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QTableWidget;
class TData1;
class TParamGrid;
class TParEdit;
class TWLess10Commands;

class TpanWLess_10 : public TFormEngine {
    Q_OBJECT
public:
    TpanWLess_10(const ParamMapSet& maps, TData1& data, QWidget* parent = nullptr);

    WLe10State State;

    void SetAccessLevel(int level) override;
    void LoadData(const QString& version) override;
    void AfterLoad() override;

    // MainBusy, IdentityChanged and RefreshPanel (the partitions switch reshapes the form) are
    // the engine's.

    // The data came from the panel itself: a panel with the new registration keeps its pending
    // registrations (bytes 998..1007) across the load.
    bool KeepRegistrationBytes = false;
    // Shows the module versions the loaded panel reported in the grid HWDevSignatures.
    void ShowDeviceSignatures();

    // ---- Registered devices of panels that register them from the form
    // Recomputes which registered-number slots are changed or still pending and shows them: the
    // fixed text of a marked row ends in " *", and DNloadRN is enabled while it is shown, marks
    // exist and log uploads are allowed. Runs after a load and after edits of registered
    // numbers; the main window calls it after a download.
    void RefreshRegisteredDevices();
    // The monitor window was shown or hidden: the keyfob numbers are shown again.
    void SetMonitorTimeForm(bool shown);
    // Whether the main window allows log uploads now (unset: no).
    std::function<bool()> LogUploadAllowed;
    // Registered-device changes wait to be sent: DNloadRN is shown and enabled.
    bool RegisteredDeviceChanges() const;
    // Some registered-number slot is marked.
    bool MarkedPeripherals() const { return !m_registrationMarks.isEmpty(); }
    // The download lines "address=length" of the marked slots, by address.
    TDownloadItems PeripheralSerialLines() const { return m_peripheralLines; }
    // The loaded panel carries the 2WRF module (the "Zone 2WRF" page and its holes); false
    // before a load.
    bool Has2WRFModule() const { return State.flags.Gen5; }

    // The commands the form sends to the panel through the monitor.
    TWLess10Commands* Commands() const { return m_commands; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WLe10Context rulesContext();
    int chooseDualZone(const QList<int>& offered, int preselected);
    void languageChanged(const QString& box);
    void buildModuleGrid();
    void connectFormFields();
    void buildRegistrationButton();
    void showRegistrationMarks();

    // The engine's hooks: the form's rules.
    void generalPageBuilt() override { buildModuleGrid(); }
    WLe10EditSetup cellSetup(const QString& row, int item) override;
    QString displayRule(const QString& row, int item, const QString& stored) override;
    bool hasDisplayRule(const QString& row) const override;
    QString typedRule(const QString& row, const QString& text) override;
    FieldEditResult editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask) override;
    void fieldWritten(QObject* sender, const WLe10Effects& effects) override;
    void layoutButton(const FormLayoutItem& item, QGroupBox* group) override;
    bool ownEffect(const QString& name) const override;
    void effectsAfterShow(const QStringList& refresh) override;
    void effectsShown(const QStringList& refresh, const QSet<QObject*>& done) override;
    QList<int> designColumnWidths(const QString& grid) const override;
    bool marksRows(const QString& grid) const override;

    QTableWidget* m_modules = nullptr;  // HWDevSignatures
    int m_languageClass = 1;
    WLe10LocalRows m_localRows;
    TParameter* m_dualZone = nullptr;
    QHash<QString, QList<int>> m_registrationMarks;  // registered-number grid -> marked rows
    TDownloadItems m_peripheralLines;
    TWLess10Commands* m_commands = nullptr;
};

class DynFormService;

// Registers the form as "panWLess_10" (create only).
void RegisterWLess10Form(DynFormService& forms, const ParamMapSet& maps, TData1& data);
