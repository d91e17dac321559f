// Secrets in the vantor-cli process: a password typed at the terminal leaves no core dump when
// the process is killed by a signal that dumps core; a pass-code file's first line is read
// within its bound.
#include "core/ProcessSecurity.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A loopback port that takes connections and never answers: a client waits on it for as long
// as its timeout lets it.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_fd, 4) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_client >= 0) close(m_client);
        close(m_fd);
    }
    int port() const { return m_port; }
    // Whether a client connected within the time.
    bool waitForClient(int ms)
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (poll(&ready, 1, ms) != 1) return false;
        m_client = accept(m_fd, nullptr, nullptr);
        return m_client >= 0;
    }

private:
    int m_fd = -1, m_client = -1, m_port = 0;
};

// A program run on a new pseudo-terminal in `folder`, allowed to dump core (the hard limit
// permitting), so that only the program itself can keep a dump from being written.
struct TerminalChild {
    pid_t pid = -1;
    int terminal = -1;

    TerminalChild(const QString& folder, const std::vector<std::string>& argv)
    {
        pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid != 0) return;
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        unsetenv("VANTOR_PASSWORD");
        if (chdir(folder.toLocal8Bit().constData()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ~TerminalChild()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (terminal >= 0) close(terminal);
    }

    // Reads the terminal until `text` shows, within the time.
    bool waitFor(const std::string& text, int ms)
    {
        std::string seen;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 100) != 1) continue;
            char buffer[256];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0) return false;
            seen.append(buffer, size_t(got));
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Kills the program with SIGABRT; its wait status.
    int abort()
    {
        kill(pid, SIGABRT);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

bool holdsCoreFile(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty();
}

}  // namespace

TEST(CliSecrets, APasswordReadAtTheTerminalLeavesNoCoreDumpOnSigabrt)
{
    // The same kill of a program that keeps its dumps on must leave a core file here; where the
    // system sends dumps elsewhere, nothing here can tell.
    {
        QTemporaryDir control;
        TerminalChild sleeper(control.path(), {"/bin/sleep", "30"});
        ASSERT_GT(sleeper.pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int status = sleeper.abort();
        if (!WIFSIGNALED(status) || !WCOREDUMP(status) || !holdsCoreFile(control.path()))
            GTEST_SKIP() << "core dumps do not reach the working folder on this system";
    }

    SilentServer server;
    ASSERT_GT(server.port(), 0);
    QTemporaryDir folder;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/orva/rpws/rprequest.asmx";
    TerminalChild cli(folder.path(), {VANTOR_CLI, "list", url, "--user", "supervisor"});
    ASSERT_GT(cli.pid, 0);
    ASSERT_TRUE(cli.waitFor("Password:", 20000));
    // It has read the password when it sends its first request, which then waits for a reply.
    // Switching the echo off drops what was typed before it, so the line is typed again until
    // the request comes.
    bool connected = false;
    for (int attempt = 0; attempt < 15 && !connected; ++attempt) {
        ASSERT_EQ(write(cli.terminal, "demo-secret\n", 12), 12);
        connected = server.waitForClient(2000);
    }
    ASSERT_TRUE(connected);
    const int status = cli.abort();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_FALSE(holdsCoreFile(folder.path())) << QDir(folder.path()).entryList(QDir::Files).join(u' ').toStdString();
}

TEST(CliSecrets, PasscodeLineIsTheTrimmedFirstLineWithinItsBound)
{
    const struct {
        QByteArray file;
        bool found;
        QByteArray passcode;
    } cases[] = {
        {"Abc123\nrest\n", true, "Abc123"},
        {"  Abc123 \r\n", true, "Abc123"},
        {"Abc123", true, "Abc123"},
        {"", true, ""},
        {QByteArray(PasscodeFileMostBytes, 'x') + '\n', true, QByteArray(PasscodeFileMostBytes, 'x')},
        {QByteArray(PasscodeFileMostBytes + 1, 'x'), false, ""},
        {QByteArray(100000, 'x') + "\nAbc123\n", false, ""},
    };
    for (const auto& c : cases) {
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const PasscodeLine line = ReadPasscodeLine(device);
        EXPECT_EQ(line.found, c.found) << c.file.left(40).toStdString();
        EXPECT_EQ(line.passcode, c.passcode) << c.file.left(40).toStdString();
        EXPECT_LE(device.pos(), PasscodeFileMostBytes + 1);  // never reads past the bound
    }
}

// A wipe empties the holder's value and never another holder's copy of it (Qt shares copies).
TEST(CliSecrets, WipingLeavesOtherHoldersOfASharedValueAlone)
{
    QByteArray secret("demo-secret");
    const QByteArray kept = QByteArray("another-secret");
    QByteArray copy = kept;
    WipeBytes(secret);
    WipeBytes(copy);
    EXPECT_TRUE(secret.isEmpty());
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(kept, "another-secret");

    const QString keptText = QStringLiteral("pa55word").repeated(2);
    QString password = keptText;
    WipeString(password);
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(keptText, "pa55wordpa55word");
}
