// Templates across the versions of both panel forms: what lies in an area no download of
// changes sends, and seeded random templates applied to data of other versions.
#include "LoadedWLe6Panel.h"
#include "core/WLe10Layout.h"
#include "core/ChangeTracking.h"
#include "core/DownloadItem.h"
#include "core/FormFieldWalk.h"
#include "core/ProtectedAreas.h"
#include "core/TemplateMode.h"
#include "core/Versions.h"
#include "params/PanelTypes.h"

#include <gtest/gtest.h>
#include <iostream>
#include <random>

TEST(ProtectedAreas, NameTheAreaAndWhatSendsIt)
{
    LoadedWLe6Panel panel(ptWLess11, "S0.70.11", true, QByteArray(4096, '\0'));
    struct Case {
        const char* row;
        int item;
        const char* area;    // empty: not protected
        const char* sender;  // empty: nothing sends it
    };
    const Case cases[] = {
        {"UserCode", 25, "", ""},
        {"UserCode", 26, "3671-3674", "Set Limited Code"},
        {"UserCode", 27, "3671-3674", "Set Limited Code"},
        {"RNZone", 1, "326-1541", "the download of its registered-numbers grid"},
        {"FaPin", 1, "4077-4095", "the product download (Download production data)"},
        // The form's load moves the factory data's start below the alive cycles: the product
        // download sends them.
        {"InADisCy", 1, "3920-4063", "the product download (Download production data)"},
        {"GeExTime", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + "[" + std::to_string(c.item) + "]");
        const ItemProtection protection = ProtectionOf(panel.data, *panel.maps.wless, panel.row(c.row), c.item);
        EXPECT_EQ(protection.area, QLatin1String(c.area));
        EXPECT_EQ(protection.sentBy, QLatin1String(c.sender));
    }
}

namespace {

// The versions of one panel type a template may come from and go onto: pairs that share a
// version class and others that do not.
struct PanelFamily {
    unsigned type;
    const char* demoPanel;  // the simulator's panel whose memory the images start from
    std::vector<const char*> versions;
};
const PanelFamily kFamilies[] = {
    {ptWLess11, "10000004", {"S0.40.00", "S0.40.07", "S0.40.08", "S0.40.10", "S0.40.11", "S0.70.00", "S0.70.07", "S0.70.11"}},
    {ptWLe10, "10000002", {"S5.02.06", "S5.02.08", "S5.04.02", "S5.04.03", "S3.03.05", "S3.04.07"}},
    {ptWLe15, "10000006", {"S4.01.37", "S4.01.42", "S4.10.01", "S4.10.02"}},
};

// A panel of either form loaded as its form loads it.
struct LoadedPanel {
    LoadedPanel(unsigned type, const char* version, QByteArray memory)
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        data.SetUpImagesForType();
        data.ParData->setBuffer(reinterpret_cast<const uint8_t*>(memory.constData()), 4096);
        if (wle6()) {
            data.Temp->allocateBuffer();
            state.CP01Panel = type == ptWLess11;
            LoadWLe6(maps, data, state, {.internalMode = true});
            AfterLoadWLe6(maps, data, state);
        } else {
            data.Temp->allocateBuffer(4096);
            LoadWLe10(maps, data, state, {});
            AfterLoadWLe10(maps, data, state);
        }
    }

    bool wle6() const { return data.PanelType == ptWLess6 || data.PanelType == ptWLess11; }
    TParamMap& map() const { return maps.forType(data.PanelType); }
    QList<FormField> walk() const { return wle6() ? WLe6FieldWalk(*maps.wless, state) : HostedFormFieldWalk(maps, data, state); }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096); }

    QObject owner;
    TData1 data;
    ParamMapSet maps;
    WLe6State state;
};

QByteArray randomlyEdited(QByteArray memory, std::mt19937& random)
{
    std::uniform_int_distribution<int> offset(0, 4095), byte(0, 255);
    for (int k = 0; k < 400; ++k) memory[offset(random)] = char(byte(random));
    return memory;
}

struct MarkedItem {
    TParameter* param;
    int item;
};

} // namespace

// A template of marked fields of one version, applied to data of another: refused unless both
// versions share a class; otherwise exactly the marked fields take the template's values, except
// where the target version keeps an area from downloads, and no other byte changes.
TEST(TemplatesAcrossVersions, ExactlyTheMarkedFieldsChangeWhereTheTargetAllows)
{
    constexpr unsigned kSeeds = 20;
    for (const PanelFamily& family : kFamilies) {
        const unsigned type = family.type;
        const QByteArray demoMemory = DemoPanelMemory(family.demoPanel);
        ASSERT_EQ(demoMemory.size(), 4096) << family.demoPanel;
        int applied = 0, refused = 0, protectedSkips = 0;
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 random(seed * 7919u + type);
            std::uniform_int_distribution<int> pick(0, int(family.versions.size()) - 1);
            const char* fromVersion = family.versions[size_t(pick(random))];
            const char* ontoVersion = family.versions[size_t(pick(random))];
            SCOPED_TRACE(QStringLiteral("type %1, seed %2: %3 onto %4").arg(type).arg(seed).arg(fromVersion, ontoVersion).toStdString());
            LoadedPanel from(type, fromVersion, randomlyEdited(demoMemory, random));
            LoadedPanel onto(type, ontoVersion, randomlyEdited(demoMemory, random));

            // Up to eight shown items of the parameter image that a download of the source sends.
            QList<MarkedItem> candidates;
            const QList<FormField> walk = from.walk();
            const QList<TParameter*> fields = WalkParameters(walk);
            for (const FormField& field : walk)
                for (TParameter* param : field.parameters) {
                    if (param->DataInfo != from.data.ParData) continue;
                    const int rows = field.grid ? std::min(field.rows, std::max(1, int(param->ItemCount))) : 1;
                    for (int item = 1; item <= rows; ++item)
                        if (ItemBytes(*param, item).second < 4096 &&
                            !ProtectionOf(from.data, from.map(), *param, item).isProtected())
                            candidates << MarkedItem{param, item};
                }
            ASSERT_FALSE(candidates.isEmpty());
            std::shuffle(candidates.begin(), candidates.end(), random);
            const QList<MarkedItem> marked = candidates.mid(0, std::uniform_int_distribution<int>(1, 8)(random));

            from.data.ReferenceImage = from.image();
            QList<TParameter*> walked = fields;
            for (const MarkedItem& m : marked) walked << m.param;
            TChangeTracker tracker(from.data, &from.map(), walked);
            for (const MarkedItem& m : marked) tracker.MarkItem(*m.param, m.item);
            ASSERT_TRUE(tracker.CollectChanges(0));
            QByteArray templateData = tracker.TemplateDataText().toLatin1();
            // A line into an area the target keeps from downloads, as an older or hand-made template
            // may hold one: it must be left out.
            const QStringList ontoHoles = onto.data.RangesFor(onto.data.PanelVersion, 1);
            const auto hole = AreaOf(ontoHoles[std::uniform_int_distribution<int>(0, int(ontoHoles.size()) - 1)(random)]);
            ASSERT_TRUE(hole);
            const int inHole = std::uniform_int_distribution<int>(hole->first, hole->second)(random);
            templateData += QStringLiteral("\r%1=%2,255").arg(inHole).arg(uint8_t(~uint8_t(onto.image()[inHole]))).toLatin1();
            ++protectedSkips;

            const bool sameClass = VersionClass(type, fromVersion) == VersionClass(type, ontoVersion);
            EXPECT_EQ(TemplateFitRefusal(type, fromVersion, type, ontoVersion).isEmpty(), sameClass);
            if (!sameClass) {
                ++refused;
                continue;
            }

            // What the target should hold: the source's bits of every marked item, outside the holes.
            const QStringList holes = onto.data.RangesFor(onto.data.PanelVersion, 1);
            const QByteArray source = from.image();
            QByteArray expected = onto.image();
            for (const MarkedItem& m : marked) {
                QByteArray maskText;
                const int address = m.param->GetAddress(m.item, maskText);
                const auto [first, last] = ItemBytes(*m.param, m.item);
                const uint8_t bits = maskText.size() == 8 && maskText != "11111111" ? uint8_t(maskText.toUInt(nullptr, 2)) : 0xFF;
                for (int at = first; at <= last; ++at) {
                    if (!AreaTouched(holes, at, at).isEmpty()) continue;
                    const uint8_t keep = at == address ? uint8_t(~bits) : 0;
                    expected[at] = char((uint8_t(expected[at]) & keep) | (uint8_t(source[at]) & ~keep));
                }
            }
            QByteArray image = onto.image();
            const TemplateApplied result = ApplyTemplateLines(image, nullptr, templateData, holes);
            EXPECT_GE(result.skipped, 1);
            for (int at = 0; at < 4096; ++at)
                ASSERT_EQ(uint8_t(image[at]), uint8_t(expected[at])) << "byte " << at << "\n" << templateData.toStdString();
            ++applied;
        }
        std::cout << "type " << type << ": applied " << applied << ", refused " << refused << '\n';
        // The seeds reach both outcomes.
        EXPECT_GE(applied, 3) << "type " << type;
        EXPECT_GE(refused, 3) << "type " << type;
        EXPECT_EQ(protectedSkips, int(kSeeds));
    }
}
