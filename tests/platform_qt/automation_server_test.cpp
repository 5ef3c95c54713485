/*
 * Tests the automation server, which takes one-line text commands over a local socket and answers
 * each with one line starting "ok" or "error". SetUp builds a main window with panel windows,
 * id-tagged buttons, a label, a list and a scroll bar, then starts the server at a path in a
 * temporary directory. Each test drives the server through `run_client`. The client runs on its
 * own thread and blocks on its socket, while the test thread keeps the event loop turning. Some
 * button handlers open a modal dialog or a message box, so the server must keep answering while
 * their nested loops run.
 */
#include "platform/qt/automation_server.h"

#include "platform/qt/controls.h"
#include "platform/qt/panel_window.h"
#include "platform/qt/qt_prompts.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halcyr::ui {
namespace {

using namespace std::chrono_literals;

// Control ids that commands name. The hex constant is sent as "click 0x9c41", and `kDialogOk` is
// the id of the OK button inside the setup dialog.
constexpr int kStart = 1001;
constexpr int kDelete = 1002;
constexpr int kFill = 1003;
constexpr int kDisabled = 1004;
constexpr int kLabel = 1005;
constexpr int kHiddenButton = 1006;
constexpr int kList = 1007;
constexpr int kScrollBar = 1008;
constexpr int kSetupCommand = 0x9C41;
constexpr int kDialogOk = 1;

// A test's side of the socket. It runs on its own thread and blocks there,
// as a separate test process would, while the panel's thread runs its event
// loop and any modal dialog's loop inside it.
class Client {
public:
    explicit Client(const QString& path)
    {
        // A connect that fails is reported through EXPECT rather than ASSERT, so the script still
        // runs and its sends fail visibly.
        m_socket.connectToServer(path);
        EXPECT_TRUE(m_socket.waitForConnected(2000)) << m_socket.errorString().toStdString();
    }

    QString send(const QString& line)
    {
        // The server reads one command per line, so every command is terminated with '\n' here.
        m_socket.write(line.toUtf8() + '\n');
        m_socket.flush();
        return read_line();
    }

    QString read_line()
    {
        // Waits for a whole line rather than any bytes. After 5 s with nothing new it returns a
        // sentinel that no expected answer equals, so the test fails instead of hanging.
        while (!m_socket.canReadLine())
            if (!m_socket.waitForReadyRead(5000))
                return QStringLiteral("<no answer>");
        // The '\n' that ends every answer is dropped so answers compare as plain strings.
        return QString::fromUtf8(m_socket.readLine()).chopped(1);
    }

    // Repeats `line` until its answer satisfies `done`: clicks take effect
    // on the panel's next event loop turn.
    QString send_until(const QString& line, const std::function<bool(const QString&)>& done)
    {
        QString answer;
        // Gives up after 200 tries about 10 ms apart, roughly 2 s, and returns the last answer so
        // the caller's check shows what was seen.
        for (int i = 0; i < 200; ++i) {
            answer = send(line);
            if (done(answer))
                break;
            std::this_thread::sleep_for(10ms);
        }
        return answer;
    }

    QLocalSocket& socket() { return m_socket; }

private:
    QLocalSocket m_socket;
};

// A panel screen with a picture window holding a button, a status window
// on top, a hidden window, and buttons that open a modal dialog, ask a
// question and count what happens to them.
class AutomationServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets are created after this call; the fixture relies on it for an application object.
        halcyr::testing::test_app();
        m_main = std::make_unique<QWidget>();
        m_main->setObjectName("MAIN");
        // The prompts object takes the main window before the Delete handler can call `ask`.
        m_prompts.set_main_window(m_main.get());
        m_main->setGeometry(0, 0, 640, 480);
        m_picture = new PanelWindow({ "DRYER_PIC_WINDOW", "Dryer", QRect(0, 0, 640, 300), true }, m_main.get());
        m_status = new PanelWindow({ "STATUS_BAR_WINDOW", "", QRect(0, 300, 640, 60) }, m_main.get());
        auto* hidden = new PanelWindow({ "WARNING_WINDOW", "Warnings", QRect(0, 360, 640, 120) }, m_main.get());
        // Hidden before its button is made, so button 1006 exists but is never visible; "click
        // 1006" checks that.
        hidden->hide();
        button(kHiddenButton, "Hidden", hidden->client());

        // Counts clicks on Start so tests can prove a refused click had no effect (expect 0) or
        // that accepted ones all landed.
        QObject::connect(button(kStart, "Start", m_picture->client()), &QPushButton::clicked, [this] { ++m_start_clicks; });
        QObject::connect(button(kSetupCommand, "Setup", m_main.get()), &QPushButton::clicked, [this] { open_setup(); });
        QObject::connect(button(kDelete, "Delete", m_main.get()), &QPushButton::clicked, [this] {
            // Stores the answer in `m_answer` once `ask` returns, which happens only after a
            // client sends "answer ...".
            m_answer = m_prompts.ask("Delete \\Hard Disk\\log?\t\tIt cannot\nbe undone.", "DELETE \"LOG\"",
                platform::PromptButtons::YesNo, platform::PromptIcon::Question);
        });
        m_fill = button(kFill, "Fill", m_main.get());
        QObject::connect(m_fill, &QPushButton::pressed, [this] { ++m_fill_pressed; });
        QObject::connect(m_fill, &QPushButton::released, [this] { ++m_fill_released; });
        QObject::connect(m_fill, &QPushButton::clicked, [this] { ++m_fill_clicked; });
        // Kept disabled so "click 1004" and "press 1004" are refused with "is disabled".
        button(kDisabled, "Off", m_main.get())->setEnabled(false);
        auto* label = new QLabel("Line one\nLine \"two\"", m_main.get());
        set_control_id(label, kLabel);
        m_bar = new QScrollBar(Qt::Vertical, m_main.get());
        set_control_id(m_bar, kScrollBar);
        m_bar->setRange(0, 20);
        m_bar->setPageStep(8);
        // Starts at the bottom, value 20 of a 0..20 range, with a page step of 8; the scroll test
        // traces its steps from here.
        m_bar->setValue(20);
        auto* list = new QListWidget(m_main.get());
        list->addItems({ "A", "B\tC" });
        set_control_id(list, kList);
        m_main->show();

        // The socket lives in the temporary directory, so each test gets a fresh path.
        m_path = m_dir.filePath("automation");
        m_server = std::make_unique<AutomationServer>(m_main.get());
        QString error;
        // ASSERT in SetUp stops the test if the server cannot bind the socket.
        ASSERT_TRUE(m_server->start(m_path, &error)) << error.toStdString();
    }

    QPushButton* button(int id, const char* text, QWidget* parent)
    {
        auto* b = new QPushButton(text, parent);
        set_control_id(b, id);
        return b;
    }

    void open_setup()
    {
        // `exec` runs a nested event loop, so this handler, and the click that called it, stay on
        // the stack until the dialog is accepted or rejected.
        QDialog dialog(m_main.get());
        dialog.setObjectName("SETUP_DIALOG");
        dialog.setWindowTitle("Setup");
        QObject::connect(button(kDialogOk, "OK", &dialog), &QPushButton::clicked, &dialog, &QDialog::accept);
        // Accepted, Rejected or the -1 default show whether and how the dialog ended.
        m_setup_result = dialog.exec();
    }

    // Runs `script` as a client on its own thread, with the panel's event
    // loop running here until it ends.
    void run_client(const std::function<void(Client&)>& script)
    {
        std::atomic<bool> done = false;
        std::thread client([&] {
            {
                // The inner scope closes the connection before `done` is set, so the server sees
                // the disconnect before the test goes on.
                Client c(m_path);
                script(c);
            }
            // Atomic because the test thread polls it while the client thread writes it.
            done = true;
        });
        // A dialog the script left open would keep its loop, and us, forever.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was left open";
                modal->close();
            }
        });
        // Fires at 15 s, before the 20 s wait below gives up. Closing a leftover modal ends its
        // `exec`, so control can return here.
        watchdog.start(15000);
        EXPECT_TRUE(halcyr::testing::wait_until([&] { return done.load(); }, 20000));
        // Joined only after the wait, because joining first would block the event loop the client
        // depends on.
        client.join();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QWidget> m_main;
    QtPrompts m_prompts;
    std::unique_ptr<AutomationServer> m_server;
    PanelWindow* m_picture = nullptr;
    PanelWindow* m_status = nullptr;
    QPushButton* m_fill = nullptr;
    QScrollBar* m_bar = nullptr;
    int m_start_clicks = 0;
    int m_fill_pressed = 0;
    int m_fill_released = 0;
    int m_fill_clicked = 0;
    // -1 is neither Accepted nor Rejected, so it means the setup dialog never finished.
    int m_setup_result = -1;
    // Retry is never given by a YesNo box, so a No here can only come from the answer command.
    platform::PromptAnswer m_answer = platform::PromptAnswer::Retry;
};

TEST_F(AutomationServerTest, ScrollsAScrollBarAsItsArrowsTrackAndEndsWould)
{
    std::vector<int> values;
    // Records the slider position after each action, giving one value per accepted scroll command.
    QObject::connect(m_bar, &QScrollBar::actionTriggered, [this, &values](int) { values.push_back(m_bar->sliderPosition()); });
    run_client([](Client& c) {
        for (const char* step : { "line-", "page-", "line+", "first", "page+", "last" })
            EXPECT_EQ(c.send(QStringLiteral("scroll %1 %2").arg(kScrollBar).arg(QLatin1String(step))), "ok") << step;
        // The refusals are checked after the six steps and add no actions, so exactly six values
        // are expected.
        EXPECT_EQ(c.send("scroll 1001 line-"), "error control 1001 is not a scroll bar");
        EXPECT_EQ(c.send(QStringLiteral("scroll %1 up").arg(kScrollBar)), "error usage: scroll ID line-|line+|page-|page+|first|last");
        EXPECT_EQ(c.send("scroll 4242 line-"), "error no visible control 4242");
    });
    EXPECT_TRUE(halcyr::testing::wait_until([&] { return values.size() == 6; }));
    // From 20: line- gives 19, page- subtracts 8 to give 11, line+ gives 12, first gives 0, page+
    // adds 8 to give 8, and last gives 20.
    EXPECT_EQ(values, (std::vector<int> { 19, 11, 12, 0, 8, 20 }));
    EXPECT_EQ(m_bar->value(), 20);
}

TEST_F(AutomationServerTest, ClicksAButtonByDecimalOrHexId)
{
    run_client([](Client& c) {
        EXPECT_EQ(c.send("click 1001"), "ok");
        // 0x3E9 is 1001, and hex digits match in either case. A trailing '\r' is accepted too, so
        // all three reach Start.
        EXPECT_EQ(c.send("click 0x3E9"), "ok");
        EXPECT_EQ(c.send("click 0x3e9\r"), "ok");
    });
    EXPECT_TRUE(halcyr::testing::wait_until([&] { return m_start_clicks == 3; })) << m_start_clicks;
}

TEST_F(AutomationServerTest, RefusesWhatItCannotDo)
{
    struct Case {
        const char* command;
        const char* answer;
    };
    // Each refusal is answered on the same connection, which shows an error does not close it.
    const Case cases[] = {
        { "click", "error usage: click ID" },
        { "click 1001 1002", "error usage: click ID" },
        { "click abc", "error bad control id \"abc\"" },
        { "click 0x", "error bad control id \"0x\"" },
        { "click -1001", "error bad control id \"-1001\"" },
        { "click +1001", "error bad control id \"+1001\"" },
        { "click 0", "error bad control id \"0\"" },
        { "click 2147483648", "error bad control id \"2147483648\"" },
        { "click 4242", "error no visible control 4242" },
        { "click 1006", "error no visible control 1006" },
        { "click 1004", "error control 1004 is disabled" },
        { "click 1005", "error control 1005 is not a button" },
        { "press 1004", "error control 1004 is disabled" },
        { "answer maybe", "error usage: answer yes|no|ok|cancel|retry" },
        { "answer yes", "error no message box is open" },
        { "key enter", "error usage: key escape" },
        { "key", "error usage: key escape" },
        { "windows all", "error usage: windows" },
        { "shot", "error usage: shot PATH" },
        { "text 1001 1002", "error usage: text ID" },
        { "hang", "error usage: hang MS" },
        { "hang 0", "error usage: hang MS" },
        { "hang 30001", "error usage: hang MS" },
        { "hang soon", "error usage: hang MS" },
        { "CLICK 1001", "error unknown command \"CLICK\"" },
        { "bogus \"x\"", "error unknown command \"bogus\"" },
        { "", "error unknown command \"\"" },
    };
    run_client([&](Client& c) {
        for (const Case& k : cases)
            EXPECT_EQ(c.send(k.command), k.answer) << k.command;
        // Checks only the start of the help text.
        EXPECT_TRUE(c.send("help").startsWith("ok commands: click ID"));
    });
    // Always false, so this just runs events for 50 ms, giving any wrongly accepted click time to
    // land before the count is checked.
    halcyr::testing::wait_until([] { return false; }, 50);
    EXPECT_EQ(m_start_clicks, 0);
}

TEST_F(AutomationServerTest, ReadsTheTextsOfControls)
{
    run_client([](Client& c) {
        EXPECT_EQ(c.send("text 1001"), R"(ok "Start")");
        // Answers quote the text and escape newlines and inner quotes; the list answer joins its
        // items with "\n" and escapes the tab.
        EXPECT_EQ(c.send("text 1005"), R"(ok "Line one\nLine \"two\"")");
        EXPECT_EQ(c.send("text 1007"), R"(ok "A\nB\tC")");
    });
}

TEST_F(AutomationServerTest, ListsVisiblePanelWindowsBottomFirst)
{
    // Raising the picture window flips the stacking order, so the status bar is listed first as
    // the bottom window.
    m_picture->raise();
    run_client([](Client& c) { EXPECT_EQ(c.send("windows"), R"(ok STATUS_BAR_WINDOW "" | DRYER_PIC_WINDOW "Dryer")"); });
}

TEST_F(AutomationServerTest, AnswersAtOnceAndKeepsAnsweringWhileAClickedModalDialogIsOpen)
{
    const QString shot = m_dir.filePath("dialog.png");
    run_client([&](Client& c) {
        // The answer comes at once even though the handler is now inside the dialog's `exec`; only
        // then does the dialog appear.
        EXPECT_EQ(c.send("click 0x9c41"), "ok");
        EXPECT_EQ(c.send_until("windows", [](const QString& a) { return a.contains("SETUP_DIALOG"); }),
            R"(ok DRYER_PIC_WINDOW "Dryer" | STATUS_BAR_WINDOW "" | SETUP_DIALOG "Setup")");
        // Start exists and is visible, but the open dialog blocks it, so the click is refused and
        // `m_start_clicks` stays 0.
        EXPECT_EQ(c.send("click 1001"), "error control 1001 is behind the modal window SETUP_DIALOG");
        EXPECT_EQ(c.send("shot " + shot), "ok " + shot);
        {
            // A second connection is served while the first is open and the dialog is up; the
            // dialog is not a message box, so prompt reports none.
            Client other(m_path);
            EXPECT_EQ(other.send("prompt"), "ok none");
        }
        // Control 1 is the dialog's OK button, which accepts the dialog and ends its `exec`.
        EXPECT_EQ(c.send("click 1"), "ok");
        EXPECT_EQ(c.send_until("windows", [](const QString& a) { return !a.contains("SETUP_DIALOG"); }),
            R"(ok DRYER_PIC_WINDOW "Dryer" | STATUS_BAR_WINDOW "")");
    });
    EXPECT_EQ(m_setup_result, QDialog::Accepted);
    EXPECT_EQ(m_start_clicks, 0);
    // The shot has the 640×480 size SetUp gives the main window.
    EXPECT_EQ(QImageReader(shot).size(), QSize(640, 480));
}

TEST_F(AutomationServerTest, EscapeLeavesTheOpenDialog)
{
    run_client([&](Client& c) {
        EXPECT_EQ(c.send("click 0x9c41"), "ok");
        EXPECT_TRUE(c.send_until("windows", [](const QString& a) { return a.contains("SETUP_DIALOG"); }).contains("SETUP_DIALOG"));
        // The answer names the dialog that escape closed; a dialog closed this way ends as
        // Rejected.
        EXPECT_EQ(c.send("key escape"), "ok SETUP_DIALOG");
        EXPECT_FALSE(c.send_until("windows", [](const QString& a) { return !a.contains("SETUP_DIALOG"); }).contains("SETUP_DIALOG"));
    });
    EXPECT_EQ(m_setup_result, QDialog::Rejected);
}

TEST_F(AutomationServerTest, AnswersAMessageBoxAClickOpened)
{
    run_client([](Client& c) {
        EXPECT_EQ(c.send("click 1002"), "ok");
        // Prompt gives the title and then the text, both quoted. Backslashes, tabs, newlines and
        // quotes are escaped.
        EXPECT_EQ(c.send_until("prompt", [](const QString& a) { return a != "ok none"; }),
            R"(ok "DELETE \"LOG\"" "Delete \\Hard Disk\\log?\t\tIt cannot\nbe undone.")");
        EXPECT_TRUE(c.send("windows").endsWith(R"( | MESSAGE_BOX "DELETE \"LOG\"")"));
        // The box was asked with YesNo, so cancel is refused and the box stays open for "answer
        // no".
        EXPECT_EQ(c.send("answer cancel"), "error the message box has no cancel button");
        EXPECT_EQ(c.send("answer no"), "ok");
        EXPECT_EQ(c.send_until("prompt", [](const QString& a) { return a == "ok none"; }), "ok none");
    });
    EXPECT_EQ(m_answer, platform::PromptAnswer::No);
}

TEST_F(AutomationServerTest, PressHoldsAButtonDownAcrossTimerTicksUntilRelease)
{
    // What a repeat timer of the panel sees while the button is held.
    std::vector<bool> seen_down;
    // Atomic because the client thread polls it to decide when to release.
    std::atomic<int> ticks_held = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Samples only between the one press and its release.
        if (m_fill_pressed == 1 && m_fill_released == 0) {
            seen_down.push_back(m_fill->isDown());
            ++ticks_held;
        }
    });
    sampler.start(10);

    run_client([&](Client& c) {
        EXPECT_EQ(c.send("press 1003"), "ok");
        // Waits for five ticks of the held button, giving up after about 5 s.
        for (int i = 0; i < 500 && ticks_held < 5; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(c.send("release 1003"), "ok");
    });
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_fill_released == 1; }));
    EXPECT_GE(seen_down.size(), 5u);
    EXPECT_EQ(std::count(seen_down.begin(), seen_down.end(), false), 0);
    EXPECT_FALSE(m_fill->isDown());
    EXPECT_EQ(m_fill_pressed, 1);
    // A press followed by a release on the same button makes exactly one click.
    EXPECT_EQ(m_fill_clicked, 1);

    // Let go without a press first: released, but no click.
    run_client([](Client& c) { EXPECT_EQ(c.send("release 1003"), "ok"); });
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_fill_released == 2; }));
    EXPECT_EQ(m_fill_clicked, 1);
}

TEST_F(AutomationServerTest, RefusesAnOverLongLineAndClosesOnlyThatConnection)
{
    run_client([&](Client& c) {
        // The longest line still taken is answered like any other.
        const QString longest = "text " + QString(AutomationServer::kMaxLineLength - 5, 'x');
        // A line of exactly `kMaxLineLength` characters before its newline is still parsed, here
        // as a bad id.
        EXPECT_TRUE(c.send(longest).startsWith("error bad control id")) << "longest line";

        Client flooding(m_path);
        // One byte over the limit and no newline: the server answers once and then drops this
        // connection.
        flooding.socket().write(QByteArray(AutomationServer::kMaxLineLength + 1, 'x'));
        EXPECT_EQ(flooding.read_line(), "error line too long");
        EXPECT_TRUE(flooding.socket().state() == QLocalSocket::UnconnectedState
            || flooding.socket().waitForDisconnected(2000));

        // The other connection, opened first, still works after the flood.
        EXPECT_EQ(c.send("prompt"), "ok none");
    });
}

// A client that sends commands and never reads the answers: the answers
// waiting for it stay bounded, it is cut off, and the others are served on.
TEST_F(AutomationServerTest, CutsOffAClientThatNeverReadsItsAnswers)
{
    // A raw non-blocking socket is used because the server runs on this thread. A blocking send
    // would stop the event loop the server needs in order to read.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(m_path);
    // `address` is zero-filled, so the copied path stays NUL-terminated as long as it is shorter
    // than `sun_path`.
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Each line is answered with one about as long: the unknown word comes back quoted.
    const std::string line = std::string(AutomationServer::kMaxLineLength - 1, 'x') + "\n";
    // 32 MiB of commands, far more than the server should let pile up unread before it cuts the
    // client off.
    constexpr std::size_t kFarPastTheLimit = 32u << 20;
    std::size_t sent = 0;
    bool cut = false;
    while (!cut && sent < kFarPastTheLimit) {
        // Resumes a partly sent line at the byte where the last send stopped, so every line
        // reaches the server whole.
        const std::size_t at = sent % line.size();
        ssize_t n = ::send(fd, line.data() + at, line.size() - at, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            cut = true; // EPIPE or ECONNRESET: the panel closed the connection
        // Lets the server read and answer between sends.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(cut) << sent << " bytes of commands sent and still connected";

    // What did arrive were answers, not a complaint about the lines.
    std::string answers;
    char buffer[65536];
    // Drains whatever answers were queued before the cut; on this non-blocking socket, end of
    // stream or EAGAIN ends the loop.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_TRUE(answers.starts_with("error unknown command \"xxx")) << answers.substr(0, 80);
    EXPECT_EQ(answers.find("line too long"), std::string::npos);

    // The server still serves a new client after cutting one off.
    run_client([](Client& c) { EXPECT_EQ(c.send("prompt"), "ok none"); });
}

TEST_F(AutomationServerTest, OnlyItsUserMayUseTheSocket)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Permission bits only, excluding the file type: read and write for the owner, nothing for
    // anyone else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Leaves a socket file nobody listens on, as a killed panel would.
void make_stale_socket(const QString& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Bound but never listened on or unlinked, so the socket file stays behind with no one
    // accepting connections.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST_F(AutomationServerTest, TakesOverAStaleSocketButNothingElseAtThePath)
{
    // A second server on the same main window, used to check which paths `start` will take.
    AutomationServer second(m_main.get());
    QString error;

    // Another panel still listening.
    EXPECT_FALSE(second.start(m_path, &error));
    EXPECT_TRUE(error.contains("another program is listening")) << error.toStdString();
    run_client([](Client& c) { EXPECT_EQ(c.send("prompt"), "ok none"); });

    // A file that is not a socket.
    const QString file_path = m_dir.filePath("notes.txt");
    {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // Refused, and the file's contents are checked after to show it was left intact.
    EXPECT_FALSE(second.start(file_path, &error));
    EXPECT_TRUE(error.contains("is not a socket")) << error.toStdString();
    QFile file(file_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");

    // A socket left behind.
    const QString stale_path = m_dir.filePath("stale");
    make_stale_socket(stale_path);
    // A socket file with no listener is replaced and served.
    ASSERT_TRUE(second.start(stale_path, &error)) << error.toStdString();
    {
        std::atomic<bool> done = false;
        QString answer;
        // Client blocks, so it runs on a thread while this thread runs the event loop for the
        // second server.
        std::thread client([&] {
            answer = Client(stale_path).send("prompt");
            done = true;
        });
        halcyr::testing::wait_until([&] { return done.load(); });
        client.join();
        EXPECT_EQ(answer, "ok none");
    }

    // Stopping removes the socket file.
    second.stop();
    EXPECT_FALSE(QFile::exists(stale_path));
    EXPECT_FALSE(second.is_listening());
}

}
}
