#include "core/CompoundFileCheck.h"
#include "core/TemplateFile.h"
#include "core/TemplateStorage.h"
#include "tests/support/CompoundFileBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t None = 0xFFFFFFFF, End = 0xFFFFFFFE;

// A root with the streams "Data" (5000 bytes, data sectors 0-9) and "Fields" (4096 bytes,
// data sectors 10-17), as siblings.
CompoundLayout twoStreams()
{
    CompoundLayout layout;
    layout.entries = {{QStringLiteral("Root Entry"), 5, None, None, 1},
                      {QStringLiteral("Data"), 2, None, 2, None, 0, 5000},
                      {QStringLiteral("Fields"), 2, None, None, None, 10, 4096}};
    layout.dataSectors = 18;
    layout.nextOfData[9] = End;
    return layout;
}

// `count` entries that all name the same stream of `size` bytes at data sector 0.
CompoundLayout sharedStream(int count, uint64_t size, int sectorShift)
{
    CompoundLayout layout = SiblingChainLayout(count, sectorShift);
    for (size_t k = 1; k < layout.entries.size(); ++k) {
        layout.entries[k].start = 0;
        layout.entries[k].size = size;
    }
    layout.dataSectors = int(size >> sectorShift);
    return layout;
}

// Storages nested `depth` deep, each the only child of the one before.
CompoundLayout nestedStorages(int depth)
{
    CompoundLayout layout;
    layout.entries.push_back({QStringLiteral("Root Entry"), 5, None, None, 1});
    for (int k = 1; k <= depth; ++k) layout.entries.push_back({QStringLiteral("D%1").arg(k), 1, None, None, k < depth ? uint32_t(k + 1) : None});
    return layout;
}

} // namespace

// The well-formed file is read by the library; every hostile variant is refused by the check
// before the library sees it, quickly, whatever its size.
TEST(CompoundFileCheck, RefusesHostileStructuresBeforeTheLibraryReadsThem)
{
    CompoundLayout loop = twoStreams();
    loop.nextOfData[3] = 0;  // "Data" runs back into its own first sector
    CompoundLayout outside = twoStreams();
    outside.nextOfData[1] = 5000;
    CompoundLayout cut = twoStreams();
    cut.entries[1].size = 9000;  // needs 18 sectors, its chain has 10
    CompoundLayout cycle = twoStreams();
    cycle.entries[2].right = 1;
    CompoundLayout overlap = twoStreams();
    overlap.entries[2].start = 5;  // "Fields" starts inside "Data"
    CompoundLayout notRoot = twoStreams();
    notRoot.entries[0].type = 1;

    const struct {
        const char* name;
        CompoundLayout layout;
        const char* problem;  // empty: accepted
    } cases[] = {
        {"two streams", twoStreams(), ""},
        {"16 right siblings", SiblingChainLayout(16), ""},
        {"17 right siblings", SiblingChainLayout(17), "nested more than 16 levels"},
        {"50,000 right siblings", SiblingChainLayout(50000, 12), "more than 32 entries"},
        {"33 right siblings", SiblingChainLayout(32), "more than 32 entries"},
        {"200 entries over one 8 MiB stream", sharedStream(200, 8 << 20, 12), "more than 32 entries"},
        {"3 entries over one 8 KiB stream", sharedStream(3, 8192, 9), "reuses sector"},
        {"storages 17 deep", nestedStorages(17), "nested more than 16 levels"},
        {"a loop in a stream's chain", loop, "reuses sector"},
        {"a chain out of the file", outside, "points outside the file"},
        {"a stream longer than its chain", cut, "ends before its length"},
        {"an entry reached twice", cycle, "reached twice"},
        {"two streams over the same sectors", overlap, "reuses sector"},
        {"no root entry", notRoot, "no root entry"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = BuildCompoundFile(c.layout);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        QElapsedTimer timer;
        timer.start();
        CompoundFile file;
        const uint32_t status = file.loadBytes(bytes);
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
        if (*c.problem == '\0') {
            EXPECT_EQ(status, StorageStatus::Ok) << c.name << ": " << file.problem.toStdString();
        } else {
            EXPECT_EQ(status, StorageStatus::Corrupt) << c.name;
            EXPECT_TRUE(file.problem.contains(QLatin1String(c.problem))) << c.name << ": " << file.problem.toStdString();
            EXPECT_TRUE(file.streams.empty()) << c.name;
        }
    }
    // The accepted file is read as built, which shows the builder makes what the refusals assume.
    CompoundFile file;
    ASSERT_EQ(file.loadBytes(BuildCompoundFile(twoStreams())), StorageStatus::Ok);
    EXPECT_EQ(file.streams["Data"], QByteArray(512, 'a') + QByteArray(512, 'b') + QByteArray(512, 'c') + QByteArray(512, 'd') +
                                        QByteArray(512, 'e') + QByteArray(512, 'f') + QByteArray(512, 'g') + QByteArray(512, 'h') +
                                        QByteArray(512, 'i') + QByteArray(392, 'j'));
    EXPECT_EQ(file.streams["Fields"].size(), 4096);
}

// A template refused for its structure names the reason behind text 0's error code.
TEST(CompoundFileCheck, TemplateReadNamesTheStructuralProblem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chain.tpl"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(BuildCompoundFile(SiblingChainLayout(50000, 12)));
    out.close();
    TemplateContents contents;
    const TemplateRead read = ReadTemplate(path, contents);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.status, StorageStatus::Corrupt);
    EXPECT_EQ(read.refusal, QStringLiteral("Not a template's structure: The directory holds more than 32 entries; a template has a few."));
    EXPECT_TRUE(TemplateErrorText(path, read.status).endsWith(QStringLiteral("Error Code: 80030109")));
}
