#pragma once
// TpanWLess_6: the parameter form of panel types 6 and 11, built by the form engine from its
// layout table over the map ParamWLess. Loading, the scratch values and the field rules are the
// core's (WLe6Layout, WLe6Derived, WLe6Rules); the form shows what they decide.

#include "core/WLe6Rules.h"
#include "core/WLe6State.h"
#include "panelforms/FormEngine.h"

class TpanWLess_6 : public TFormEngine {
    Q_OBJECT
public:
    TpanWLess_6(const ParamMapSet& maps, TData1& data, QWidget* parent = nullptr);

    // The session's CP-01 flag (State.CP01Panel) is set by the caller before each load.
    WLe6State State;

    void SetUp(int userLevel) override;
    void SetPanelVersion(const QString& version) override { LoadData(version); }
    void AfterRefresh() override { AfterLoad(); }
    QString RPAccessCodeText() const override;

    // Hides sections by user level: 2 hides the user management and the RP access code, 4 every
    // page but the general one as well.
    void SetAccessLevel(int level);
    // Lays the form and its map out for the version of the data about to be shown.
    void LoadData(const QString& version);
    // Finishing steps once every field shows its value.
    void AfterLoad();

    // The name the panel keeps for itself (its panel ID box); empty when none.
    QString PanelName() const;

    // The product buttons ("UplProd", "DnlProd" under the production grid, "DnlSMSCe" with the SMS
    // centre) send their command through the main window, which runs it on the panel.
    std::function<void(const QString& sender)> SendCommand;
    // Whether panel commands may run now (the main window's log upload is enabled); unset: no.
    std::function<bool()> CommandsAllowed;
    // Enables the product buttons as CommandsAllowed says.
    void UpdateCommandButtons();

    // The page change handler: runs when another page is shown, and once after each load for the
    // page shown then. It hands the caption of the page to PageEntered (what is done on entering a
    // page, such as reading the registered devices' descriptors, hangs there).
    void PageChanged();
    std::function<void(const QString& page)> PageEntered;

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

    void finishLoadedGrids();

    WLe10EditSetup cellSetup(const QString& row, int item) override;
    QString displayRule(const QString& row, int item, const QString& stored) override;
    bool hasDisplayRule(const QString& row) const override { return HasDisplayRuleWLe6(row); }
    void fieldRefreshed(TParEdit* box) override;
    QString typedRule(const QString& row, const QString& text) override;
    FieldEditResult editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask) override;
    QString shownLabel(const QString& name, const QString& text) const override;

    int m_languageClass = 1;
};

class DynFormService;

// Registers the form as "panWLess_6" (create only).
void RegisterWLess6Form(DynFormService& forms, const ParamMapSet& maps, TData1& data);
