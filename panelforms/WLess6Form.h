#pragma once
// TpanWLess_6: the parameter form of panel types 6 and 11, built by the form engine from its
// layout table over the map ParamWLess. Loading, the scratch values and the field rules are the
// core's (WLe6Layout, WLe6Derived, WLe6Rules); the form shows what they decide.

#include "core/WLe6Rules.h"
#include "core/WLe6State.h"
#include "panelforms/FormEngine.h"
#include "service/RegisteredNumbersRead.h"

class TRegistrationKeys;

class TpanWLess_6 : public TFormEngine {
    Q_OBJECT
public:
    TpanWLess_6(const ParamMapSet& maps, TData1& data, QWidget* parent = nullptr);

    // The session's CP-01 flag (State.CP01Panel) is set by the caller before each load.
    WLe6State State;

    void SetAccessLevel(int level) override;
    void LoadData(const QString& version) override;
    void AfterLoad() override;

    // The name the panel keeps for itself (its panel ID box); empty when none.
    QString PanelName() const;

    // Whether panel commands may run now (the main window's log upload is enabled); unset: no.
    std::function<bool()> CommandsAllowed;
    // Enables the product buttons and "UploadRN" as CommandsAllowed says while a monitor exists
    // (they send through it), and the R and W keys of the key grids while a monitor exists.
    void UpdateCommandButtons();

    // The page change handler: runs when another page is shown, and once after each load for the
    // page shown then. It hands the caption of the page to PageEntered (what is done on entering a
    // page, such as reading the registered devices' descriptors, hangs there).
    void PageChanged();
    std::function<void(const QString& page)> PageEntered;

    // ---- The registered numbers at the panel, through the monitor (set by the main window)
    // A monitor window exists now (made hidden when a panel is connected or uploaded).
    std::function<bool()> MonitorExists;
    // The monitor's read of registration grids from the panel.
    std::function<TRegisteredNumbersRead(const QList<TRegistrationGridSlots>& grids)> ReadRegisteredNumbers;
    // The monitor's command entry for the form's commands: a key grid's R and W (by the grid's
    // name) and the product buttons ("UplProd", "DnlProd" under the production grid, "DnlSMSCe"
    // with the SMS centre).
    TFormCommandSender SendFormCommand;
    // The monitor's upload of the device records of its registered-devices page (asked first):
    // "UploadRN" runs it before reading the numbers.
    std::function<bool()> UploadDeviceDescriptors;
    // Asks a yes/no question for R and W; unset: the program's question box.
    std::function<bool(const QString& question)> Ask;

    // "UploadRN": the zone, keyfob and smart key numbers read back from the panel; the grids show
    // them afterwards.
    TRegisteredNumbersRead UploadRN();
    // R and W on the keyfob and smart key grids act while a monitor exists.
    bool RegistrationKeysActive() const;
    TCommandOutcome RegistrationKey(const QString& gridName, QChar key);
    // A product button: its range of the panel's memory read or written through the monitor.
    TCommandOutcome ProductClick(const QString& buttonName);
    // The monitor window was shown or hidden: which registered numbers take entries follows it.
    void SetMonitorTimeForm(bool shown);

    // The address the service address link opens; empty when it shows none.
    QString ServiceAddress() const { return ServiceAddressTarget(State); }
    // Opens an address with the system's handler (tests replace it).
    std::function<void(const QString& address)> OpenAddress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WLe6Context rulesContext();
    void openServiceAddress();
    void buildCommandButtons();
    void applyRegistrationEditing();

    void finishLoadedGrids();

    WLe10EditSetup cellSetup(const QString& row, int item) override;
    void fieldRefreshed(TParEdit* box) override;
    QString typedRule(const QString& row, const QString& text) override;
    QString displayRule(const QString& row, int item, const QString& stored) override;
    bool hasDisplayRule(const QString& row) const override { return HasWLe6DisplayRule(row); }
    FieldEditResult editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask) override;
    QString shownLabel(const QString& name, const QString& text) const override;

    int m_languageClass = 1;
    TRegistrationKeys* m_keys = nullptr;
    // The user said No to the device records' upload offered on the registration page: not asked
    // again until the next load.
};

class DynFormService;

// Registers the form as "panWLess_6" (create only).
void RegisterWLess6Form(DynFormService& forms, const ParamMapSet& maps, TData1& data);
