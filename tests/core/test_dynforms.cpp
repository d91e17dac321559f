/*
 * Tests DynFormService, which creates forms by name from registered factories and shows them
 * through a DynFormHost. Here the host only records its calls. ShowDynForm's second argument picks
 * the action as the tests use it: 1 shows a form (a modal one is destroyed after its single
 * showing), 2 creates and keeps a form without showing it, and 3 destroys a kept one. The service
 * forgets forms destroyed elsewhere. Names listed in its registry table without a registered
 * window raise a numbered error.
 */
#include "core/DynForms.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Each host call is recorded as "<action> <object name>", so the tests compare whole call
// sequences.
struct RecordingHost : DynFormHost {
    QStringList calls;
    bool otherLanguage = false;
    bool failTranslation = false;
    int modalResult = 0;

    static QString name(QObject* form) { return form->objectName(); }
    // Throws when asked, so the tests can check that a translation failure reaches showError and
    // the form is still handled.
    void prepareTranslation(QObject* form) override
    {
        if (failTranslation) throw std::runtime_error("no language file");
    }
    bool otherLanguageChosen() const override { return otherLanguage; }
    void switchToOtherLanguage(QObject* form) override { calls << "switch " + name(form); }
    int showModal(QObject* form) override
    {
        calls << "modal " + name(form);
        return modalResult;
    }
    void showModeless(QObject* form) override { calls << "show " + name(form); }
    void showError(const std::exception& error) override { calls << "error " + QString::fromUtf8(error.what()); }
};

class DynFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.setHost(&host);
        // Five factories, each counting what it creates in created and naming the object after its
        // registration name.
        for (const char* name : {"frmImpCode", "speAbout", "panWLess_10", "panWLess_6", "frmConvert"})
            service.registerForm(QLatin1String(name), [this, name] {
                ++created;
                auto* form = new QObject;
                form->setObjectName(QLatin1String(name));
                return form;
            });
    }

    // Declared before service, so the host outlives the service that holds a pointer to it.
    RecordingHost host;
    DynFormService service;
    int created = 0;
};

} // namespace

// These names appear in the registry table but have no registered factory, so ShowDynForm throws
// with the form's number in the text. Unknown names return 0. "All" in mode 1 returns 0 and
// creates nothing.
TEST_F(DynFormsTest, FormsWithoutWindowRaiseTheirNumber)
{
    const struct {
        const char* name;
        const char* error;
    } cases[] = {{"frmMove", "Form 14 is not Exists."}, {"frmDelLib", "Form 5 is not Exists."},
                 {"frmWLConvert", "Form 1 is not Exists."}};
    for (const auto& c : cases) {
        try {
            service.ShowDynForm(QLatin1String(c.name), 1);
            ADD_FAILURE() << c.name;
        } catch (const EDynFormError& e) {
            EXPECT_EQ(e.text(), QLatin1String(c.error));
        }
    }
    // The const char* overload returns 0 here instead of throwing.
    EXPECT_EQ(service.ShowDynForm("NoSuchForm", 1), 0);
    EXPECT_EQ(service.ShowDynForm("All", 1), 0);
    EXPECT_EQ(created, 0);
}

// A modal form is created for one showing: mode 1 returns the host's modal result and leaves no
// form behind.
TEST_F(DynFormsTest, ModalFormsLiveForOneShowing)
{
    host.modalResult = 7;
    EXPECT_EQ(service.ShowDynForm("frmImpCode", 1), 7);
    EXPECT_EQ(service.form("frmImpCode"), nullptr);

    EXPECT_EQ(service.ShowDynForm("frmImpCode", 2), 0);  // created, kept, not shown
    // QPointer becomes null when the object is deleted, which shows mode 3 destroyed the kept form
    // rather than only forgetting it.
    QPointer<QObject> kept = service.form("frmImpCode");
    ASSERT_TRUE(kept);
    EXPECT_EQ(service.ShowDynForm("frmImpCode", 3), 0);
    // Mode 2 did not call the host, so the only recorded call is the one modal showing.
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(host.calls, QStringList{"modal frmImpCode"});

    service.ShowDynForm("speAbout", 2);  // the about box only comes when shown
    EXPECT_EQ(service.form("speAbout"), nullptr);
    EXPECT_EQ(created, 2);
}

// Mode 1 on a modeless form keeps it, and a second call reuses the same object instead of creating
// another.
TEST_F(DynFormsTest, ModelessFormsStayUntilDestroyed)
{
    service.ShowDynForm("panWLess_10", 1);
    QPointer<QObject> form = service.form("panWLess_10");
    ASSERT_TRUE(form);
    service.ShowDynForm("panWLess_10", 1);
    EXPECT_EQ(service.form("panWLess_10"), form.data());
    EXPECT_EQ(created, 1);

    // Deleting the form directly must clear the service's entry, or form() would return a dangling
    // pointer.
    delete form.data();  // closed by the user: the reference is forgotten
    EXPECT_EQ(service.form("panWLess_10"), nullptr);
    // Mode 3 with no kept form does nothing, and in particular does not create one to destroy.
    service.ShowDynForm("panWLess_10", 3);
    EXPECT_EQ(created, 1) << "destroying does not create";
}

// With translation failing, each form's error is shown and handling goes on. panWLess_6 then
// switches language and panWLess_10 does not. Once number 31, panWLess_10's registry number, is
// marked translated, panWLess_10 switches before it is shown, even with no other language chosen.
TEST_F(DynFormsTest, LanguageSwitchAndTranslationFailures)
{
    host.otherLanguage = true;
    host.failTranslation = true;
    // Mode 2 makes no show call, so only translation errors and language switches are recorded.
    service.ShowDynForm("panWLess_10", 2);
    service.ShowDynForm("panWLess_6", 2);
    EXPECT_EQ(host.calls, (QStringList{"error no language file", "error no language file", "switch panWLess_6"}));

    host.calls.clear();
    host.otherLanguage = host.failTranslation = false;
    service.setTranslated(31, true);
    service.ShowDynForm("panWLess_10", 1);
    EXPECT_EQ(host.calls, (QStringList{"switch panWLess_10", "show panWLess_10"}));
}

TEST_F(DynFormsTest, AllCreatesEveryRegisteredWindowButTheAboutBox)
{
    EXPECT_EQ(service.ShowDynForm("All", 2), 0);
    EXPECT_EQ(created, 4);
    EXPECT_NE(service.form("frmConvert"), nullptr);
    EXPECT_NE(service.form("frmImpCode"), nullptr);
    EXPECT_EQ(service.form("speAbout"), nullptr);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(DynFormRegistryLines().size(), 36);
    EXPECT_EQ(DynFormRegistryLines().at(30), QStringLiteral("panWLess_10=31"));
}
