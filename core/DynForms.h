#pragma once
// The dynamic form service: optional windows are created, shown and destroyed by their registry
// name. The registry knows every number and its kind; a window registers its factory when its
// code arrives, so the service itself needs no window code.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <stdexcept>

enum class DynFormKind { Absent, Modal, Modeless };

struct DynFormInfo {
    int number;
    const char* name;
    DynFormKind kind;
};

constexpr int DynFormCount = 35;  // "All=35"
const std::array<DynFormInfo, DynFormCount>& DynFormTable();
// The registry as stored: lines name=number, ending with "All=35".
QStringList DynFormRegistryLines();

// Raised for a registry number without a window: "Form 5 is not Exists."
class EDynFormError : public std::runtime_error {
public:
    explicit EDynFormError(int number);
    QString text() const { return QString::fromUtf8(what()); }
};

// What the window layer does for the service. The defaults do nothing, so the core can run
// without windows (and tests can record the calls).
class DynFormHost {
public:
    virtual ~DynFormHost() = default;
    // Prepares a form for the current interface language; an exception here is shown by
    // showError and does not stop the call.
    virtual void prepareTranslation(QObject* form) {}
    virtual bool otherLanguageChosen() const { return false; }
    virtual void switchToOtherLanguage(QObject* form) {}
    virtual void setHelpContext(QObject* form, int context) {}
    // Program font, scaling and centring, then a modal loop; returns the modal result.
    virtual int showModal(QObject* form) { return 0; }
    virtual void showModeless(QObject* form) {}
    virtual void applyProgramFont(QObject* form) {}
    virtual void processEvents() {}
    virtual void showError(const std::exception& error) {}
};

class DynFormService {
public:
    using Factory = std::function<QObject*()>;
    enum Mode { ShowForm = 1, CreateOnly = 2, Destroy = 3 };

    DynFormService();
    // Windows still open at the end of the run are destroyed with the service.
    ~DynFormService();
    DynFormService(const DynFormService&) = delete;
    DynFormService& operator=(const DynFormService&) = delete;
    void setHost(DynFormHost* host) { m_host = host ? host : &m_noHost; }

    // Called by a window's code so that the service can create it.
    void registerForm(const QString& name, Factory factory);

    // Returns the modal result of a modal form shown in mode 1, otherwise 0. Raises EDynFormError
    // for a single name whose number has no window.
    int ShowDynForm(const QString& name, int mode);

    QObject* form(const QString& name) const;
    int numberOf(const QString& name) const;  // 0 when unregistered

    // Forms whose texts are switched to the other language whenever they are created.
    void setTranslated(int number, bool translated);
    bool isTranslated(int number) const;

private:
    int handle(int number, int mode, bool all);

    struct Slot {
        Factory factory;
        QPointer<QObject> form;
    };
    std::array<Slot, DynFormCount + 1> m_slots;       // by number; 0 unused
    std::array<bool, DynFormCount + 1> m_translated{};  // highest number plus one
    DynFormHost m_noHost;
    DynFormHost* m_host = &m_noHost;
};
