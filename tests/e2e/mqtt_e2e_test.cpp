/*
 * End-to-end tests of the panel's MQTT publishing, with a real mosquitto broker, dryer-sim and the
 * panel as separate processes. The fixture starts the broker, connects a reader subscribed to
 * every topic and starts a frozen sim; each test then starts the panel as dryer-1, drives the
 * dryer through sim commands and clicks, and judges the outcome from the payloads the reader
 * collected, the frames the sim logged and the panel's log. Broker outages, panel kills, TLS with
 * a right and a wrong CA, and brokers that cannot be used are made by stopping processes, by
 * generated certificates or by a bare socket.
 */
#include "broker_process.h"
#include "panel_and_sim.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;

// The panel clock's item head: parameter 0x0035, five bytes.
const std::vector<std::uint8_t> kClockItem { 0x00, 0x35, 0x05 };

// An unparsable payload gives an empty object, so later field lookups read as undefined and
// compare unequal instead of throwing.
QJsonObject json_of(const std::string& payload) { return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object(); }

// Counts overlapping matches too, since each search resumes one character after a hit: "aa" in
// "aaa" gives 2.
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class MqttEndToEnd : public PanelAndSim {
protected:
    void SetUp() override
    {
        // The reader is subscribed to # before the panel starts, so it sees every payload the
        // panel publishes from its first one.
        ASSERT_TRUE(m_broker.start()) << m_broker.log();
        ASSERT_TRUE(m_reader.connect(m_broker.port(), "#")) << m_broker.log();
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    }

    void TearDown() override
    {
        // Printed only for failing tests, since the broker's log lives in a folder the test
        // removes.
        if (HasFailure())
            std::fprintf(stderr, "broker log:\n%s\n", m_broker.log().c_str());
        PanelAndSim::TearDown();
    }

    std::vector<std::string> mqtt_args(const std::string& url) { return { "--mqtt", url, "--dryer-id", "dryer-1" }; }

    // The panel publishing as dryer-1, once the broker has its online=true.
    void start_publishing_panel(const std::vector<std::string>& more = {})
    {
        // Username and password on two lines, readable only by the owner.
        m_panel.write_root_file("mqtt-password", "dryer-1\npw-dryer-1\n", 0600);
        std::vector<std::string> args = mqtt_args(m_broker.url());
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_NO_FATAL_FAILURE(start_panel_and_wait(args));
        // online=true shows the panel is connected, so later payloads can be waited for.
        ASSERT_TRUE(eventually([&] { return last("halcyr/dryer-1/online") == "true"; }, 5s)) << m_panel.log();
    }

    std::string last(const std::string& topic)
    {
        const std::vector<std::string> p = m_reader.payloads(topic);
        // An empty string stands for "nothing received on this topic", which the tests check for a
        // panel that never connected.
        return p.empty() ? std::string() : p.back();
    }

    std::vector<std::int64_t> sequence_numbers(const std::string& topic)
    {
        std::vector<std::int64_t> out;
        for (const std::string& p : m_reader.payloads(topic))
            out.push_back(json_of(p)["seq"].toInteger());
        return out;
    }

    void raise_and_clear(int node, int id)
    {
        sim("warning " + std::to_string(node) + " " + std::to_string(id));
        // Clearing only after the panel shows the warning makes sure it saw one; waiting for the
        // window to close lets the next raise count as a new warning.
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("WARNING_WINDOW"); }, 5s));
        sim("warning 0 0");
        ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("WARNING_WINDOW"); }, 5s));
    }

    // TEMPS, plenum 1 typed in, ACCEPT, back home once the board echoed it.
    void set_plenum_1(const std::vector<int>& keys, int fahrenheit)
    {
        click(0x8802);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMP_SELECT_WINDOW"); }, 5s));
        click(34853);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMPERATURE_EDITOR_DIALOG"); }, 5s));
        for (int key : keys)
            click(key);
        click(1013);
        // The sim's stored value proves the edit reached the board before the menus are left.
        ASSERT_TRUE(eventually([&] { return m_sim.command("get plenum_1_setpoint") == "ok " + std::to_string(fahrenheit); }, 5s));
        click(34837);
        ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("TEMP_SELECT_WINDOW"); }, 5s));
    }

    // Declared before m_reader, so the reader is destroyed, and disconnects, while the broker
    // object still exists.
    BrokerProcess m_broker;
    MqttClient m_reader { "test-reader", "reader", "pw-reader" };
};

TEST_F(MqttEndToEnd, StatusFollowsTheDryerAWarningArrivesOnceAndDiscoveryDescribesIt)
{
    // The reference for the rate check below: the whole test's run time bounds the number of
    // statuses.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start_publishing_panel({ "--mqtt-discovery" }));
    ASSERT_TRUE(eventually([&] { return !last("halcyr/dryer-1/status").empty(); }, 3s));

    sim("set incoming_moisture 234");
    const auto changed = std::chrono::steady_clock::now();
    // The board sends tenths, so 234 must arrive as 23.4 percent within 2 s.
    EXPECT_TRUE(eventually([&] { return json_of(last("halcyr/dryer-1/status"))["incoming_moisture_pct"].toDouble() == 23.4; }, 2s))
        << last("halcyr/dryer-1/status");
    EXPECT_LE(std::chrono::steady_clock::now() - changed, 2s);
    std::fprintf(stderr, "status: %s\n", last("halcyr/dryer-1/status").c_str());

    // A value changing ten times a second, the clock every second: still at most one status a second.
    for (int i = 0; i < 30; ++i) {
        sim("set incoming_moisture " + std::to_string(200 + i));
        std::this_thread::sleep_for(100ms);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    // At most one status per elapsed second plus one: after 5 s at most 6 payloads.
    EXPECT_LE(m_reader.payloads("halcyr/dryer-1/status").size(), static_cast<std::size_t>(seconds + 1));

    // Node 0x0E and id 5 give the code "0E05" and node_id 14 checked below.
    raise_and_clear(0x0E, 5);
    ASSERT_TRUE(eventually([&] { return !m_reader.payloads("halcyr/dryer-1/warning").empty(); }, 3s));
    std::this_thread::sleep_for(1s); // a repeat would come meanwhile
    const std::vector<std::string> warnings = m_reader.payloads("halcyr/dryer-1/warning");
    // A second payload within the extra second would mean the warning went out twice.
    ASSERT_EQ(warnings.size(), 1u);
    const QJsonObject warning = json_of(warnings[0]);
    EXPECT_EQ(warning["seq"].toInteger(), 1);
    EXPECT_EQ(warning["code"].toString(), "0E05");
    EXPECT_EQ(warning["node_id"].toInt(), 14);
    EXPECT_FALSE(warning["text"].toString().isEmpty());
    EXPECT_FALSE(warning["time"].toString().isEmpty());

    // The last config of each entity; an empty one takes an entity away.
    std::map<std::string, std::string> configs;
    // The map keeps the last payload per topic, in the order they came.
    for (const MqttClient::Received& r : m_reader.received())
        if (r.topic.starts_with("homeassistant/"))
            configs[r.topic] = r.payload;
    // An empty config is how an entity is removed, so those are left out of the count.
    std::erase_if(configs, [](const auto& c) { return c.second.empty(); });
    std::set<QString> ids;
    for (const auto& [topic, payload] : configs) {
        const QJsonObject o = json_of(payload);
        EXPECT_FALSE(o.isEmpty()) << payload;
        ids.insert(o["unique_id"].toString());
        EXPECT_EQ(o["state_topic"].toString(), "halcyr/dryer-1/status");
        EXPECT_EQ(o["availability_topic"].toString(), "halcyr/dryer-1/online");
        EXPECT_FALSE(o["device"].toObject()["identifiers"].isUndefined());
        if (o["device_class"].toString() == "temperature" || o["device_class"].toString() == "moisture") {
            EXPECT_FALSE(o["unit_of_measurement"].toString().isEmpty()) << payload;
        }
    }
    // Moisture in and out, grain and the two plenums' temperatures, running, link, warning.
    EXPECT_EQ(configs.size(), 8u);
    // Equal sizes show every entity has a unique_id of its own.
    EXPECT_EQ(ids.size(), configs.size());
    // Kept at the broker for a Home Assistant that connects later.
    MqttClient late("late-reader", "reader", "pw-reader");
    // Connecting after everything was published, this client can only get retained messages; an
    // empty retained payload clears a topic, so it should get exactly the configs still standing.
    ASSERT_TRUE(late.connect(m_broker.port(), "homeassistant/#"));
    ASSERT_TRUE(eventually([&] { return late.received().size() == configs.size(); }, 3s));
    for (const MqttClient::Received& r : late.received())
        EXPECT_TRUE(r.retained) << r.topic;

    // A clean stop says it is gone.
    m_panel.stop();
    // A clean stop publishes false itself rather than leaving it to the last will.
    EXPECT_TRUE(eventually([&] { return last("halcyr/dryer-1/online") == "false"; }, 3s));
}

TEST_F(MqttEndToEnd, WhatHappensWhileTheBrokerIsAwayArrivesInOrderOnce)
{
    ASSERT_NO_FATAL_FAILURE(start_publishing_panel());
    // Everything below happens while no broker runs, so the panel must queue it.
    m_broker.stop();
    for (int id : { 1, 2, 3 })
        ASSERT_NO_FATAL_FAILURE(raise_and_clear(0x0E, id));
    ASSERT_NO_FATAL_FAILURE(set_plenum_1({ 1003, 1012, 1002 }, 190)); // 1 9 0
    ASSERT_NO_FATAL_FAILURE(set_plenum_1({ 1007, 1002, 1002 }, 200)); // 2 0 0
    ASSERT_TRUE(m_broker.start()) << m_broker.log();

    // Waits for at least the expected counts; the sleep then gives duplicates time to arrive
    // before exact lists are compared.
    ASSERT_TRUE(eventually([&] { return m_reader.payloads("halcyr/dryer-1/warning").size() >= 3 && m_reader.payloads("halcyr/dryer-1/journal").size() >= 2; }, 10s))
        << m_panel.log();
    std::this_thread::sleep_for(1s); // a repeat would come meanwhile
    EXPECT_EQ(sequence_numbers("halcyr/dryer-1/warning"), (std::vector<std::int64_t> { 1, 2, 3 }));
    std::vector<std::string> codes;
    for (const std::string& p : m_reader.payloads("halcyr/dryer-1/warning"))
        codes.push_back(json_of(p)["code"].toString().toStdString());
    EXPECT_EQ(codes, (std::vector<std::string> { "0E01", "0E02", "0E03" }));
    EXPECT_EQ(sequence_numbers("halcyr/dryer-1/journal"), (std::vector<std::int64_t> { 1, 2 }));
    const std::vector<std::string> journal = m_reader.payloads("halcyr/dryer-1/journal");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(json_of(journal[0])["requested"].toString(), "190");
    EXPECT_EQ(json_of(journal[1])["requested"].toString(), "200");
    // The second edit's outcome shows the board's echo was recorded while the broker was away.
    EXPECT_EQ(json_of(journal[1])["outcome"].toString(), "confirmed");
    // One line when the connection went, one for the failed tries, one when back.
    EXPECT_EQ(count_of(m_panel.log(), "the connection to"), 1u) << m_panel.log();
    EXPECT_LE(count_of(m_panel.log(), "cannot reach"), 1u) << m_panel.log();
}

TEST_F(MqttEndToEnd, AKilledPanelLosesNothingAndItsLastWillSaysOffline)
{
    ASSERT_NO_FATAL_FAILURE(start_publishing_panel());
    ASSERT_NO_FATAL_FAILURE(raise_and_clear(0x0E, 1));
    ASSERT_TRUE(eventually([&] { return sequence_numbers("halcyr/dryer-1/warning").size() == 1; }, 3s));

    // SIGKILL gives the panel no chance to publish, so false can only come from the will the
    // broker holds.
    ASSERT_TRUE(m_panel.signal_and_wait(SIGKILL, 5s));
    EXPECT_TRUE(eventually([&] { return last("halcyr/dryer-1/online") == "false"; }, 3s));

    // Killed again while a warning waits for the broker.
    ASSERT_TRUE(m_panel.restart(m_sim.device(), mqtt_args(m_broker.url())));
    ASSERT_TRUE(eventually([&] { return last("halcyr/dryer-1/online") == "true"; }, 10s)) << m_panel.log();
    // Warning 2 is raised with no broker and the panel killed before it can send it; 1, 2, 3 at
    // the end shows the queued warning survived the kill and the restart.
    m_broker.stop();
    ASSERT_NO_FATAL_FAILURE(raise_and_clear(0x0E, 2));
    ASSERT_TRUE(m_panel.signal_and_wait(SIGKILL, 5s));
    ASSERT_TRUE(m_broker.start()) << m_broker.log();
    ASSERT_TRUE(m_panel.restart(m_sim.device(), mqtt_args(m_broker.url())));
    ASSERT_NO_FATAL_FAILURE(raise_and_clear(0x0E, 3));

    ASSERT_TRUE(eventually([&] { return sequence_numbers("halcyr/dryer-1/warning").size() >= 3; }, 10s)) << m_panel.log();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(sequence_numbers("halcyr/dryer-1/warning"), (std::vector<std::int64_t> { 1, 2, 3 }));
}

TEST_F(MqttEndToEnd, ADryerCannotWriteUnderAnothersPrefix)
{
    MqttClient dryer_2("dryer-2", "dryer-2", "pw-dryer-2");
    // An empty filter: this client only publishes.
    ASSERT_TRUE(dryer_2.connect(m_broker.port(), ""));
    EXPECT_TRUE(dryer_2.publish("halcyr/dryer-1/warning", "{\"seq\":99}"));
    EXPECT_TRUE(dryer_2.publish("halcyr/dryer-2/warning", "{\"seq\":1}"));
    // dryer-2's allowed publish arriving shows the reader was listening when the forbidden one was
    // sent, so an empty dryer-1 list means the broker dropped it.
    ASSERT_TRUE(eventually([&] { return !m_reader.payloads("halcyr/dryer-2/warning").empty(); }, 3s));
    EXPECT_TRUE(m_reader.payloads("halcyr/dryer-1/warning").empty());
}

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
bool make_certificate(const std::string& folder, const std::string& name)
{
    // An EC P-256 key and self-signed certificate valid two days; the IP subject alternative name
    // lets a client check the name against 127.0.0.1.
    const pid_t openssl = spawn_program({ OPENSSL_PATH, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                            folder + "/" + name + ".key", "-out", folder + "/" + name + ".pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                                            "-addext", "subjectAltName=IP:127.0.0.1" },
        folder + "/openssl.log");
    int status = 0;
    // Comparing the raw status with 0 accepts only a normal exit with code 0.
    return openssl > 0 && eventually([&] { return has_exited(openssl, &status); }, 10s) && status == 0;
}

TEST_F(MqttEndToEnd, OverTlsTheBrokerIsCheckedAgainstTheGivenCa)
{
    TempFolder certs("halcyr-certs");
    ASSERT_TRUE(make_certificate(certs.str(), "broker")) << "openssl is missing (Debian: openssl)";
    ASSERT_TRUE(make_certificate(certs.str(), "stranger"));
    // Stopped first because the appended listener is read only when the broker starts.
    m_broker.stop();
    m_broker.add_tls_listener(certs.str() + "/broker.pem", certs.str() + "/broker.key");
    ASSERT_TRUE(m_broker.start()) << m_broker.log();
    const std::string url = "mqtts://127.0.0.1:" + std::to_string(m_broker.tls_port());

    // A CA that did not sign the broker's certificate: no connection, the panel runs on.
    m_panel.write_root_file("mqtt-password", "dryer-1\npw-dryer-1\n", 0600);
    std::vector<std::string> args = mqtt_args(url);
    args.insert(args.end(), { "--mqtt-ca", certs.str() + "/stranger.pem" });
    ASSERT_NO_FATAL_FAILURE(start_panel_and_wait(args));
    // Two seconds leave room for more than one try, which must still give only one "cannot reach"
    // line.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(last("halcyr/dryer-1/online").empty());
    EXPECT_EQ(count_of(m_panel.log(), "cannot reach"), 1u) << m_panel.log();

    args = mqtt_args(url);
    args.insert(args.end(), { "--mqtt-ca", certs.str() + "/broker.pem" });
    // The same broker, now with the CA that signed its certificate: connection and status must
    // follow.
    ASSERT_TRUE(m_panel.restart(m_sim.device(), args));
    EXPECT_TRUE(eventually([&] { return last("halcyr/dryer-1/online") == "true"; }, 5s)) << m_panel.log();
    EXPECT_TRUE(eventually([&] { return !last("halcyr/dryer-1/status").empty(); }, 3s));
}

// A broker that takes the connection and never answers, and one that
// refuses the password: the panel runs on as without one.
struct UnusableBroker {
    enum Kind { Silent, Closing, WrongPassword };
    const char* name;
    Kind kind;            // a listener that never says a word or that drops each connection at once, or the broker with a wrong password
    const char* reason;   // logged once however often it is tried
    // How long the panel is watched; 13 s for Silent allows two 5 s tries.
    std::chrono::seconds run;
};

class MqttBrokerUnusable : public MqttEndToEnd, public ::testing::WithParamInterface<UnusableBroker> { };

TEST_P(MqttBrokerUnusable, ThePanelRunsOnAndSaysWhyOnce)
{
    const UnusableBroker& c = GetParam();
    std::string url = m_broker.url();
    // Made for every case; WrongPassword never binds it and uses the real broker's URL instead,
    // but it is closed at the end all the same.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::atomic<bool> done { false };
    std::thread closer;
    // Port 0 again: the kernel picks a free port, read back to build the URL.
    if (c.kind != UnusableBroker::WrongPassword) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 8), 0); // the kernel completes the handshake
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        url = "mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    if (c.kind == UnusableBroker::Closing)
        closer = std::thread([&] {
            // Each connection is reset as soon as the panel has written to it.
            while (!done) {
                pollfd p { listener, POLLIN, 0 };
                // A 100 ms poll timeout lets the loop see done soon after the test ends.
                if (::poll(&p, 1, 100) != 1)
                    continue;
                const int fd = ::accept(listener, nullptr, nullptr);
                char buffer[64];
                pollfd r { fd, POLLIN, 0 };
                // Waits up to 1 s for the panel's first bytes so the reset comes after it has
                // written.
                if (::poll(&r, 1, 1000) == 1)
                    (void)::read(fd, buffer, sizeof buffer);
                // Linger on with a zero timeout makes close() send a reset instead of a normal
                // close.
                const linger reset { 1, 0 };
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(fd);
            }
        });
    // Joins the closer thread on every exit, ASSERT returns included; destroying a joinable
    // std::thread would end the program. It is declared after done and closer, so it is destroyed
    // before them.
    struct Stop {
        std::atomic<bool>& done;
        std::thread& closer;
        ~Stop()
        {
            done = true;
            if (closer.joinable())
                closer.join();
        }
    } stop_closer { done, closer };
    // The wrong password only for the WrongPassword case; the others must fail on the socket, not
    // the login.
    m_panel.write_root_file("mqtt-password", std::string("dryer-1\n") + (c.kind == UnusableBroker::WrongPassword ? "wrong" : "pw-dryer-1") + "\n", 0600);
    ASSERT_NO_FATAL_FAILURE(start_panel_and_wait(mqtt_args(url)));
    // Time of the newest frame logged so far, or 0 when none; only clock frames from then on are
    // counted.
    const double started = m_sim.frames().empty() ? 0 : m_sim.frames().back().time;
    const auto until = std::chrono::steady_clock::now() + c.run;
    // The screen follows the dryer meanwhile.
    ASSERT_NO_FATAL_FAILURE(raise_and_clear(0x0E, 7));
    std::this_thread::sleep_until(until);

    // The clock goes out once a second throughout.
    std::vector<double> clock_times;
    for (const LoggedFrame& f : m_sim.frames())
        if (f.time >= started && std::search(f.bytes.begin(), f.bytes.end(), kClockItem.begin(), kClockItem.end()) != f.bytes.end())
            clock_times.push_back(f.time);
    // A clock frame each second: a 13 s run needs at least 12.
    ASSERT_GE(clock_times.size(), static_cast<std::size_t>(c.run.count() - 1));
    for (std::size_t i = 1; i < clock_times.size(); ++i)
        EXPECT_LT(clock_times[i] - clock_times[i - 1], 1.5) << "at " << clock_times[i];
    // The panel still answers its command channel.
    EXPECT_TRUE(m_panel.command("windows").starts_with("ok"));
    EXPECT_EQ(count_of(m_panel.log(), c.reason), 1u) << m_panel.log();
    EXPECT_TRUE(last("halcyr/dryer-1/online").empty());
    ::close(listener);
}

// The third lambda names each instance after its case, so failures read as
// Brokers/MqttBrokerUnusable.ThePanelRunsOnAndSaysWhyOnce/Silent and so on.
INSTANTIATE_TEST_SUITE_P(Brokers, MqttBrokerUnusable,
    ::testing::Values(UnusableBroker { "Silent", UnusableBroker::Silent, "does not answer", 13s }, // two tries of 5 s
        UnusableBroker { "Closing", UnusableBroker::Closing, "cannot reach", 5s },
        UnusableBroker { "WrongPassword", UnusableBroker::WrongPassword, "refused the connection", 5s }),
    [](const ::testing::TestParamInfo<UnusableBroker>& info) { return std::string(info.param.name); });

}
}
