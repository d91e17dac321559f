// Both panel forms as a screen reader on the desktop meets them: each form runs in its own
// process with the desktop accessibility bridge on, and this test walks its tree over the
// accessibility bus the way a screen reader does. Run inside a D-Bus session on an X display.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// An object on the accessibility bus: the connection that serves it and its path.
struct AtspiRef {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& arg, const AtspiRef& ref)
{
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AtspiRef& ref)
{
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}

}  // namespace

Q_DECLARE_METATYPE(AtspiRef)
Q_DECLARE_METATYPE(QList<AtspiRef>)

namespace {

const char* const kAccessible = "org.a11y.atspi.Accessible";
// State bits of the accessibility bus.
constexpr int kFocusable = 11, kSelected = 23, kShowing = 25;

struct Node {
    QString role, name, text;
    quint64 states = 0;
    bool has(int state) const { return states >> state & 1; }
};

class AtspiTree {
public:
    explicit AtspiTree(const QDBusConnection& bus) : m_bus(bus) {}

    QList<AtspiRef> children(const AtspiRef& ref) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(), kAccessible, "GetChildren");
        const QDBusReply<QList<AtspiRef>> reply = m_bus.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value() : QList<AtspiRef>{};
    }
    Node node(const AtspiRef& ref) const
    {
        Node n;
        QDBusInterface accessible(ref.service, ref.path.path(), kAccessible, m_bus);
        n.role = QDBusReply<QString>(accessible.call("GetRoleName")).value();
        n.name = accessible.property("Name").toString();
        const QDBusReply<QList<uint>> states = accessible.call("GetState");
        if (states.isValid() && states.value().size() == 2)
            n.states = quint64(states.value()[0]) | quint64(states.value()[1]) << 32;
        QDBusInterface text(ref.service, ref.path.path(), "org.a11y.atspi.Text", m_bus);
        n.text = QDBusReply<QString>(text.call("GetText", 0, -1)).value();
        return n;
    }
    // Every object under `ref`, depth first.
    void walk(const AtspiRef& ref, QList<Node>& out, int depth = 0) const
    {
        if (depth > 40 || out.size() > 5000) return;
        for (const AtspiRef& child : children(ref)) {
            out << node(child);
            walk(child, out, depth + 1);
        }
    }

private:
    QDBusConnection m_bus;
};

// A form as the screen reader is pointed at it: the argument of the form program, and lookup
// boxes (by name) with the value they expose on the zeroed image.
struct ScreenForm {
    const char* name;
    QStringList arguments;
    bool timersPage;  // the type 10/15 form's own "PGM/Timers" page is a tab
    QHash<QString, QString> lookupValues;
};

class Atspi : public ::testing::TestWithParam<ScreenForm> {};

TEST_P(Atspi, TheFormReadsAsAScreenReaderNeedsIt)
{
    const ScreenForm& screenForm = GetParam();
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
    QDBusInterface launcher("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call("GetAddress");
    ASSERT_TRUE(address.isValid()) << "no accessibility bus: " << address.error().message().toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), "a11y");
    ASSERT_TRUE(bus.isConnected());

    QProcess form;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    form.setProcessEnvironment(env);
    form.start(FORM_ON_SCREEN, screenForm.arguments);
    ASSERT_TRUE(form.waitForStarted(10000));
    ASSERT_TRUE(form.waitForReadyRead(30000)) << "the form never came up";

    // The form's application is a child of the registry's root.
    AtspiTree tree(bus);
    QList<Node> nodes;
    for (int attempt = 0; attempt < 50 && nodes.isEmpty(); ++attempt) {
        for (const AtspiRef& app : tree.children({"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")}))
            tree.walk(app, nodes);
        if (nodes.isEmpty()) QThread::msleep(100);
    }
    form.kill();
    form.waitForFinished(5000);
    ASSERT_GT(nodes.size(), 100) << "the form's tree is not on the bus";

    QStringList tabs, selectedTabs, focusableScrollPanes, unnamed;
    QHash<QString, QString> lookupValues;  // lookup box name -> the value it exposes
    // Cells and headings are named by their texts, which may be empty.
    const QStringList namedByText{"cell", "table cell", "row header", "column header"};
    for (const Node& n : nodes) {
        if (n.role == "page tab") tabs << n.name;
        if (n.role == "page tab" && n.has(kSelected)) selectedTabs << n.name;
        if (n.role == "scroll pane" && n.has(kFocusable)) focusableScrollPanes << n.name;
        if (n.role == "combo box") lookupValues.insert(n.name, n.text);
        if (n.has(kShowing) && n.has(kFocusable) && n.name.trimmed().isEmpty() && !namedByText.contains(n.role))
            unnamed << n.role;
    }
    EXPECT_EQ(tabs.contains("PGM/Timers"), screenForm.timersPage) << "the form asked for: " << tabs.join(", ").toStdString();
    EXPECT_EQ(selectedTabs, QStringList{"General"}) << "the shown page is the selected tab";
    EXPECT_TRUE(focusableScrollPanes.isEmpty()) << focusableScrollPanes.join(", ").toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << "unnamed controls: " << unnamed.join(", ").toStdString();
    // A lookup box reads out its value, not only its name (here the zeroed image's first entries).
    for (auto it = screenForm.lookupValues.cbegin(); it != screenForm.lookupValues.cend(); ++it)
        EXPECT_EQ(lookupValues.value(it.key()), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, Atspi,
    ::testing::Values(ScreenForm{"version10", {}, true, {{"Arm On Exit", "Enabled"}, {"Test Period", "Daily"}}},
                      ScreenForm{"version6", {"6"}, false, {{"Arm On Exit", "Enabled"}, {"RP Access", "Always Enable"}}}),
    [](const ::testing::TestParamInfo<ScreenForm>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
