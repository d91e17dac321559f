#pragma once
// TPanelForm: what the main window needs of a panel form. The form's page control `Panes` is
// hosted in the main window; its general page receives the identity panel of the open data.

#include <QWidget>
#include <functional>

class QScrollArea;
class QTabWidget;
class QVBoxLayout;

class TPanelForm : public QWidget {
    Q_OBJECT
public:
    explicit TPanelForm(QWidget* parent = nullptr);
    ~TPanelForm() override;

    QTabWidget* Panes;
    QScrollArea* GeneralBox;  // the general page's scroll box

    // Called when the form is hosted, with the user's level (rights only, 0..15).
    virtual void SetUp(int userLevel) { m_userLevel = userLevel; }
    virtual void SetPanelVersion(const QString& version) { m_version = version; }
    // Re-reads every parameter box and grid of the form from the images.
    virtual void RefreshControls();
    // The form's own step after a refresh.
    virtual void AfterRefresh() {}
    // Called with the module versions of the panel each time the form shows them.
    std::function<void(const struct ModuleVersionTable&)> ModuleVersionsShown;
    // The text of the form's RP access-code box.
    virtual QString RPAccessCodeText() const { return {}; }

    // Moves `delta` pages on (wrapping), once a pending entry is committed; the first field of the
    // new page takes the focus.
    void StepPage(int delta);
    // Whether page `index` is shown to the user; a hidden page is also disabled, so that neither
    // keys nor commands reach its fields.
    bool PageShown(int index) const;
    // Shows or hides page `index`; a hidden current page gives way to the first page.
    void ShowPage(int index, bool on);
    // Gives the focus to the first field of the shown page.
    void FocusFirstField();

    // Puts `identity` at the top of the general page, first in tab order; takeIdentity gives it
    // back (without parent) before the form goes.
    void PlaceIdentity(QWidget* identity);
    QWidget* TakeIdentity();

protected:
    // A pending entry is committed (or refused, keeping the page) before the page changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QVBoxLayout* GeneralLayout;  // the general page's contents, below the identity panel
    int m_userLevel = 0;
    QString m_version;

private:
    QWidget* m_identity = nullptr;
};
