// The demo as a new user meets it: every showcase panel, uploaded with vantor-cli, opens with a
// value its form accepts in every shown field, named zones in their own rows, a monitoring
// station's telephone number and an account; a panel kept damaged on purpose still uploads.
#include "CliRun.h"
#include "SimSuite.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/ValidImage.h"
#include "core/WLe10State.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DemoE2E : public SimSuite<DemoE2E> {
protected:
    // The panel's data as vantor-cli upload writes it, read back into `data`.
    void upload(const QString& cpid, TData1& data)
    {
        const QString file = dir.filePath(cpid + QStringLiteral(".srp"));
        ASSERT_EQ(run({"upload", sim->url(), "--user", "supervisor", "--panel", cpid, "-o", file, "--passcode-file", code}), 0)
            << cpid.toStdString() << ": " << run.err.toStdString();
        ASSERT_EQ(ReadDataFile(data, file, 1, [](const QByteArray&) { return true; }).status, DataFileRead::Ok);
    }

    QTemporaryDir dir;
    QString code = WritePasscodeFile(dir, "Abc123");
    CliRun run;
};

struct OpenedPanel {
    OpenedPanel() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)) {}
    QString text(const char* row, int item = 1)
    {
        QString t;
        maps.forType(data.PanelType).Row(QLatin1String(row)).UpdValues(t, item, 'R');
        return t.trimmed();
    }
    QObject owner;
    TData1 data;
    ParamMapSet maps;
    WLe10State state;
};

}  // namespace

TEST_F(DemoE2E, ShowcasePanelsHoldAPlausibleInstallationTheirFormAccepts)
{
    ASSERT_FALSE(code.isEmpty());
    ASSERT_EQ(sim->control("panel 10000003 online"), "ok");  // the offline showcase panel, for its memory
    const QRegularExpression telephone(QStringLiteral("^0[0-9]{8,9}$")), account(QStringLiteral("^[0-9]{8}$"));
    for (int n = 1; n <= 7; ++n) {
        const QString cpid = QString::number(10000000 + n);
        SCOPED_TRACE(cpid.toStdString());
        OpenedPanel panel;
        upload(cpid, panel.data);
        if (HasFatalFailure()) return;
        LoadFormForValidity(panel.maps, panel.data, panel.state);
        const QStringList refused = RefusedFieldValues(panel.maps, panel.data, panel.state);
        EXPECT_TRUE(refused.isEmpty()) << refused.join(u", ").toStdString();

        // The first zones are named, each in its own row, and the first one is a door with a delay.
        QStringList zones;
        for (int zone = 1; zone <= 4; ++zone) zones << panel.text("ZoLCD", zone);
        EXPECT_EQ(zones.removeDuplicates(), 0) << zones.join(u"|").toStdString();
        EXPECT_FALSE(zones.contains(QString())) << zones.join(u"|").toStdString();
        EXPECT_EQ(panel.text("ZoType", 1), "Entry/Exit");
        EXPECT_EQ(panel.text("UserName", 1), "MASTER");
        EXPECT_TRUE(telephone.match(panel.text("CoTel", 1)).hasMatch()) << panel.text("CoTel", 1).toStdString();
        EXPECT_TRUE(account.match(panel.text("CoAccount", 1)).hasMatch()) << panel.text("CoAccount", 1).toStdString();
    }
}

// The damaged panels are what the program must survive: they upload, and their fields hold what
// the form refuses.
TEST_F(DemoE2E, DamagedPanelsUploadWithValuesTheFormRefuses)
{
    ASSERT_FALSE(code.isEmpty());
    for (const char* cpid : {"10000037", "10000038"}) {
        SCOPED_TRACE(cpid);
        OpenedPanel panel;
        upload(QLatin1String(cpid), panel.data);
        if (HasFatalFailure()) return;
        LoadFormForValidity(panel.maps, panel.data, panel.state);
        EXPECT_GT(RefusedFieldValues(panel.maps, panel.data, panel.state).size(), 10);
    }
}
