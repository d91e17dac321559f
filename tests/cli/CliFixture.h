#pragma once
// A folder with one data file of type 10 ("a.srp", pass code "Se7ret", panel ID "Site 42",
// UserName[2] "FRONT DOOR") and pass code files "code" (right) and "wrong".

#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "tests/support/LaidOutType10Data.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LaidOutType10Data type10;
        type10.write("UserName", 2, QStringLiteral("FRONT DOOR"));
        WriteDataFile(type10.data, path("a.srp"), "Se7ret", QStringLiteral("Site 42"), false);
        writeFile(path("code"), "Se7ret\n");
        writeFile(path("wrong"), "se7ret\n");
    }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The owner's alone, as pass-code files should be (others' files draw a warning).
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    static QByteArray readFile(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};
