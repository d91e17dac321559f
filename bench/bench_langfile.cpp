// Language files of many window sections: reading the file, building the lookup tables and looking
// up every entry, and the XLIFF exchange both ways, at 25,000, 50,000 and 100,000 sections. The
// ratio against the smallest size shows how the work grows: about 2 and 4 when it grows with the
// file, 4 and 16 when every section is compared with the ones before it.
#include "BenchTiming.h"
#include "core/LangFile.h"
#include "core/LangXliff.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray fileOf(int sections)
{
    QString text = QStringLiteral("Close\tZu\r\nOpen\tAuf\r\n");
    for (int s = 0; s < sections; ++s)
        text += QStringLiteral("\r\n[frmW%1]\r\nLbl\\1\\0=Text %1\r\n").arg(s);
    return EncodeLangText(text);
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Read, load into the tables, and look every entry up, as the window does at start.
double readAndLookUp(const QByteArray& bytes)
{
    return milliseconds([&] {
        const LangReadResult read = ParseLangFile(bytes);
        LangTable table;
        table.load(*read.content);
        int found = 0;
        for (const LangSection& section : read.content->sections)
            for (const LangEntry& entry : section.entries) found += table.hasWindowEntry(section.window, entry.key);
        if (found == 0) std::abort();
    });
}

double xliffBothWays(const QByteArray& bytes)
{
    const LangFileContent content = *ParseLangFile(bytes).content;
    return milliseconds([&] {
        const XliffReadResult back = XliffToLang(LangToXliff(content));
        if (!back.content) std::abort();
    });
}

} // namespace

int main()
{
    const int rounds = 3;
    const std::vector<int> sizes{25000, 50000, 100000};
    std::vector<double> read, xliff;
    for (int sections : sizes) {
        const QByteArray bytes = fileOf(sections);
        std::vector<double> r, x;
        for (int round = 0; round < rounds; ++round) {
            r.push_back(readAndLookUp(bytes));
            x.push_back(xliffBothWays(bytes));
        }
        read.push_back(median(r));
        xliff.push_back(median(x));
    }
    for (size_t i = 0; i < sizes.size(); ++i)
        std::printf("%6d sections: read and look up %8.1f ms (ratio %.2f), XLIFF out and in %8.1f ms (ratio %.2f)\n",
                    sizes[i], read[i], read[i] / read[0], xliff[i], xliff[i] / xliff[0]);
    return 0;
}
