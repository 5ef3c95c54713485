/*
 * Tests the MQTT bridge's self-contained parts and its readers of the local stores: name and
 * broker URL rules, the JSON writer, the outbox that tracks sequence numbers and acknowledgements,
 * the marks and credentials files, rows read from the warning history and change journal
 * databases, and the status and discovery messages. Each JSON payload checked here is parsed back
 * with Qt's reader, so the checks hold for a parser independent of the writer.
 */
#include "link/change_journal.h"
#include "link/parameters.h"
#include "mqtt/credentials.h"
#include "mqtt/json.h"
#include "mqtt/messages.h"
#include "mqtt/names.h"
#include "mqtt/outbox.h"
#include "mqtt/store_rows.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace halcyr;
using namespace halcyr::mqtt;

namespace {

// A parse error is recorded as a non-fatal failure that shows the text; a document that is not an
// object gives an empty object, so the member checks that follow fail rather than crash.
QJsonObject parse_object(const std::string& json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

TEST(MqttNames, DryerIdsAndPrefixes)
{
    struct Case {
        const char* text;
        bool id;
        bool prefix;
    };
    // Accepted ids use letters, digits, hyphens and underscores, up to 64 characters; a prefix may
    // also hold single slashes between non-empty parts. Spaces, dots, the MQTT wildcards + and #,
    // and non-ASCII letters are refused by both.
    const Case cases[] = {
        { "dryer-1", true, true },
        { "North_Bin_2", true, true },
        { "", false, false },
        { "a/b", false, true },
        { "a//b", false, false },
        { "/a", false, false },
        { "a/", false, false },
        { "dryer+1", false, false },
        { "dryer#", false, false },
        { "dryer 1", false, false },
        { "dryer.farm", false, false },
        { "d\u00e9", false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid_dryer_id(c.text), c.id) << c.text;
        EXPECT_EQ(valid_prefix(c.text), c.prefix) << c.text;
    }
    EXPECT_TRUE(valid_dryer_id(std::string(64, 'a')));
    EXPECT_FALSE(valid_dryer_id(std::string(65, 'a')));
    // Topics joins the prefix, the dryer id and the message kind with slashes.
    EXPECT_EQ(Topics("farm/halcyr", "d1").warning(), "farm/halcyr/d1/warning");
}

TEST(MqttNames, BrokerUrls)
{
    struct Case {
        const char* text;
        std::optional<BrokerUrl> url;
    };
    // Without a port, mqtt means 1883 and mqtts 8883. Brackets around an IPv6 host are dropped and
    // a single trailing slash is allowed; the port must be digits from 1 to 65535, and a user
    // part, an empty host, and an empty or unclosed bracket are refused.
    const Case cases[] = {
        { "mqtt://broker", BrokerUrl { false, "broker", 1883 } },
        { "mqtts://broker.farm.example", BrokerUrl { true, "broker.farm.example", 8883 } },
        { "mqtt://127.0.0.1:18830", BrokerUrl { false, "127.0.0.1", 18830 } },
        { "mqtts://[::1]:9000/", BrokerUrl { true, "::1", 9000 } },
        { "mqtt://[::1]", BrokerUrl { false, "::1", 1883 } },
        { "http://broker", std::nullopt },
        { "broker:1883", std::nullopt },
        { "mqtt://", std::nullopt },
        { "mqtt://broker:", std::nullopt },
        { "mqtt://broker:0", std::nullopt },
        { "mqtt://broker:65536", std::nullopt },
        { "mqtt://broker:18x", std::nullopt },
        { "mqtt://user@broker", std::nullopt },
        { "mqtt://[::1", std::nullopt },
        { "mqtt://[]:1883", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_broker_url(c.text), c.url) << c.text;
}

TEST(MqttJson, ValuesComeOutAsJsonReadsThem)
{
    JsonObject o;
    // Quotes, backslash, newline, tab and control characters must come back intact, and the degree
    // sign too. tenths and hundredths turn integers into decimals, 155 into 15.5 and 7 into 0.07,
    // and -5 must keep its sign as -0.5 although its whole part is zero. raw inserts its text
    // unchanged.
    o.text("quote", "say \"hi\"\\ \n\t\x01 \u00b0F").number("negative", -42).tenths("moisture", 155).tenths("small", -5).hundredths("speed", 7);
    o.boolean("on", true).null("none").raw("list", "[1,2]");
    const QJsonObject parsed = parse_object(o.str());
    EXPECT_EQ(parsed["quote"].toString().toStdString(), "say \"hi\"\\ \n\t\x01 \u00b0F");
    EXPECT_EQ(parsed["negative"].toInt(), -42);
    EXPECT_DOUBLE_EQ(parsed["moisture"].toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(parsed["small"].toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(parsed["speed"].toDouble(), 0.07);
    EXPECT_TRUE(parsed["on"].toBool());
    EXPECT_TRUE(parsed["none"].isNull());
    EXPECT_EQ(parsed["list"].toArray().size(), 2);
    // An object with no members still writes as a pair of braces.
    EXPECT_EQ(JsonObject().str(), "{}");
}

// Each step: what happens, then the mark and what is read next.
TEST(MqttOutbox, AcknowledgementsMoveTheMarkOverTheUnbrokenRun)
{
    // The mark's first field is a base added to row numbers to make sequences, 100 + 6 = 106, and
    // acked is the last acknowledged row. Room starts at the in-flight limit of 3, and sent()
    // takes a row and the message id it went out under.
    Outbox box(StreamMark { 100, 5 }, 3);
    EXPECT_EQ(box.sequence(6), 106);
    EXPECT_EQ(box.read_after(), 5);
    EXPECT_EQ(box.room(), 3u);
    box.sent(6, 1);
    box.sent(7, 2);
    box.sent(8, 3);
    EXPECT_EQ(box.room(), 0u);
    // read_after is the row that the next read starts after: the mark while nothing is in flight,
    // then the last row sent.
    EXPECT_EQ(box.read_after(), 8);

    // The second acknowledged first: the mark waits for the first.
    EXPECT_FALSE(box.acknowledged(2));
    EXPECT_EQ(box.mark().acked, 5);
    EXPECT_TRUE(box.acknowledged(1));
    // Acknowledging message 1 covers row 6 and, because row 7 was already acknowledged, carries
    // the mark to 7; row 8 still holds a place, which leaves room 2.
    EXPECT_EQ(box.mark().acked, 7);
    EXPECT_EQ(box.room(), 2u);
    // Another connection's message id, or one acknowledged twice, moves nothing.
    EXPECT_FALSE(box.acknowledged(99));
    EXPECT_FALSE(box.acknowledged(1));

    // The connection goes with row 8 in flight: it is read and sent again.
    box.connection_lost();
    EXPECT_EQ(box.read_after(), 7);
    EXPECT_EQ(box.room(), 3u);
    box.sent(8, 1);
    EXPECT_TRUE(box.acknowledged(1));
    EXPECT_EQ(box.mark(), (StreamMark { 100, 8 }));
}

TEST(MqttOutbox, AStoreStartedAfreshGoesOnNumberingAfterTheLastSent)
{
    struct Case {
        std::int64_t newest;
        bool restarted;
        StreamMark after;
    };
    // Acknowledged up to 8, 9 and 10 in flight.
    const Case cases[] = {
        { 10, false, { 100, 8 } },
        { 12, false, { 100, 8 } },
        { 9, true, { 110, 0 } },
        { 0, true, { 110, 0 } },
    };
    // Rows 9 and 10 are in flight over a mark at 8. A store whose newest row is 10 or more is
    // taken as the same store; a newest row below 10 means it was started afresh, so the base
    // becomes 100 + 10 = 110 with nothing acknowledged, and the next sequence, 111, is above 110,
    // the highest sent before.
    for (const Case& c : cases) {
        Outbox box(StreamMark { 100, 8 });
        box.sent(9, 1);
        box.sent(10, 2);
        EXPECT_EQ(box.store_newest(c.newest), c.restarted) << c.newest;
        EXPECT_EQ(box.mark(), c.after) << c.newest;
        if (c.restarted) {
            EXPECT_EQ(box.read_after(), 0);
            EXPECT_EQ(box.sequence(1), 111); // above every number sent before
        }
    }
}

TEST(MqttOutbox, MarksFileRoundTripsAndRefusesAnythingElse)
{
    const Marks marks { { 3, 1200 }, { 0, 77 } };
    // One line per stream, its name followed by the mark's two numbers, each line ending in a
    // newline.
    EXPECT_EQ(marks_text(marks), "warning 3 1200\njournal 0 77\n");
    EXPECT_EQ(parse_marks(marks_text(marks)), marks);
    // Parsing is strict: both lines in this order, each ending in a newline, single spaces,
    // non-negative numbers that fit in 64 bits, and nothing after them.
    for (const char* bad : { "", "warning 3 1200\n", "warning 3 1200\njournal 0 77", "warning 3 1200\njournal 0 77\nx", "warning -3 1200\njournal 0 77\n",
             "journal 0 77\nwarning 3 1200\n", "warning 3  1200\njournal 0 77\n", "warning 3 99999999999999999999\njournal 0 77\n" })
        EXPECT_FALSE(parse_marks(bad)) << bad;
}

TEST(MqttCredentials, FileIsUsedOnlyWhenItsOwnersAlone)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // The file is a user line and a password line, both non-empty; the final newline is optional,
    // and a control character in the password refuses the file.
    for (const Case& c : { Case { "dryer-1\nsecret\n", true }, Case { "dryer-1\nsecret", true }, Case { "dryer-1\n\n", false },
             Case { "\nsecret\n", false }, Case { "dryer-1", false }, Case { "dryer-1\nsec\x01ret\n", false } })
        EXPECT_EQ(parse_credentials(c.text).has_value(), c.ok) << c.text;

    halcyr::testing::TempFolder folder;
    std::string why;
    // A missing file fails with a reason that names the command-line option for setting it.
    EXPECT_FALSE(read_credentials(folder.path(), why));
    EXPECT_NE(why.find("--set-mqtt-password"), std::string::npos) << why;

    const std::filesystem::path file = folder.write(kCredentialsFile, "dryer-1\nsecret\n");
    ::chmod(file.c_str(), 0640);
    // Readable by the group, the file is refused with a reason about its owner; at mode 0600 it is
    // accepted.
    EXPECT_FALSE(read_credentials(folder.path(), why));
    EXPECT_NE(why.find("owner"), std::string::npos) << why;
    ::chmod(file.c_str(), 0600);
    std::optional<Credentials> c = read_credentials(folder.path(), why);
    ASSERT_TRUE(c) << why;
    EXPECT_EQ(c->user, "dryer-1");
    EXPECT_EQ(c->password, "secret");

    // A link at the name, even to a good file, is not followed.
    halcyr::testing::TempFolder other;
    std::filesystem::rename(file, other / "elsewhere");
    // The name becomes a symbolic link to a good file elsewhere, and then a FIFO; both are
    // refused, and the FIFO case must return rather than wait for a writer.
    std::filesystem::create_symlink(other / "elsewhere", folder / kCredentialsFile);
    EXPECT_FALSE(read_credentials(folder.path(), why));
    std::filesystem::remove(folder / kCredentialsFile);
    ASSERT_EQ(::mkfifo((folder / kCredentialsFile).c_str(), 0600), 0);
    EXPECT_FALSE(read_credentials(folder.path(), why)); // and returns: a FIFO never blocks it
}

TEST(MqttCredentials, SetFromStandardInputKeepsThemForTheOwnerOnly)
{
    halcyr::testing::TempFolder folder;
    const std::filesystem::path input = folder.write("in", "dryer-7\ns3cret pass\n");
    std::FILE* in = std::fopen(input.c_str(), "r");
    std::FILE* messages = std::tmpfile();
    // set_mqtt_password reads user then password from the first stream, writes its messages to the
    // second, and returns 0 on success; the stored password keeps its inner space.
    EXPECT_EQ(set_mqtt_password(folder / "root", in, messages), 0);
    std::fclose(in);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "root" / kCredentialsFile).c_str(), &info), 0);
    // The written file has mode 0600, the mode read_credentials accepts above.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string why;
    std::optional<Credentials> c = read_credentials(folder / "root", why);
    ASSERT_TRUE(c) << why;
    EXPECT_EQ(c->password, "s3cret pass");

    const std::filesystem::path only_user = folder.write("in2", "dryer-7\n");
    in = std::fopen(only_user.c_str(), "r");
    // Input without a password line returns 1 and leaves the stored file untouched.
    EXPECT_EQ(set_mqtt_password(folder / "root", in, messages), 1);
    std::fclose(in);
    std::fclose(messages);
    EXPECT_EQ(read_credentials(folder / "root", why)->password, "s3cret pass"); // left as it was
}

TEST(MqttStoreRows, WarningsAfterAnIdInOrder)
{
    halcyr::testing::TempFolder folder;
    halcyr::testing::ManualClock clock;
    const std::filesystem::path file = folder / "ShutdownHistoryDB";
    // With no database yet, the read gives no rows, a newest id of 0 and no error.
    EXPECT_EQ(read_warnings_after(file, 0, 10).newest_id, 0); // no file yet: nothing, no error
    EXPECT_TRUE(read_warnings_after(file, 0, 10).ok());
    warnings::HistoryStore history(file, clock);
    for (unsigned id : { 5u, 6u, 7u })
        ASSERT_TRUE(history.record_warning(0x0E, id).ok);

    // Rows come back with ids above the given one, in order, up to the limit, and newest_id is the
    // store's highest id whatever the limit. The three warnings got ids 1 to 3, so after 1 come
    // ids 2 and 3.
    StoreRead<WarningRow> read = read_warnings_after(file, 1, 10);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.newest_id, 3);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].id, 2);
    EXPECT_EQ(read.rows[0].warning_id, 6);
    EXPECT_EQ(read.rows[1].id, 3);
    EXPECT_EQ(read_warnings_after(file, 0, 1).rows.size(), 1u);

    const QJsonObject message = parse_object(warning_json(103, read.rows[0]));
    EXPECT_EQ(message["seq"].toInt(), 103);
    EXPECT_EQ(message["node_id"].toInt(), 14);
    // code is the node id and warning id as two hex digits each, 0x0E and 6 giving 0E06; seq is
    // the number passed in, and time comes from the manual clock.
    EXPECT_EQ(message["code"].toString(), "0E06");
    EXPECT_EQ(message["time"].toString(), "2007-03-05 15:07:42");
    EXPECT_FALSE(message["text"].toString().isEmpty());

    // Another database at the name is not read.
    EXPECT_FALSE(read_ended_journal_after(file, 0, 10).ok());
}

TEST(MqttStoreRows, JournalEntriesGoOutWhenEndedInTheOrderMade)
{
    halcyr::testing::TempFolder folder;
    halcyr::testing::ManualClock clock;
    const std::filesystem::path file = folder / "ChangeJournalDB";
    warnings::ChangeJournal journal(file, clock);
    ASSERT_TRUE(journal.open_run().ok);
    // Builds a request event for one row, two bytes long, with value in the first byte and zero in
    // the second.
    auto requested = [](std::size_t row, std::uint8_t value) {
        link::JournalEvent e;
        e.kind = link::JournalEventKind::Requested;
        e.row = static_cast<std::uint8_t>(row);
        e.count = 2;
        e.value = { value, 0 };
        return e;
    };
    const std::size_t plenum_1 = link::row::plenum_1_setpoint;
    const std::size_t plenum_2 = link::row_of("plenum_2_setpoint");
    const link::JournalEvent first[] = { requested(plenum_1, 190), requested(plenum_2, 170) };
    ASSERT_TRUE(journal.apply(first).ok);
    // Confirms only the plenum 2 entry, so entry 1 stays open.
    link::JournalEvent confirm_2 { link::JournalEventKind::Confirmed, static_cast<std::uint8_t>(plenum_2), 0, {}, {}, {} };
    ASSERT_TRUE(journal.apply(std::span(&confirm_2, 1)).ok);

    // Entry 2 has ended, entry 1 not yet: nothing goes before it.
    StoreRead<JournalRow> read = read_ended_journal_after(file, 0, 10);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.newest_id, 2);
    EXPECT_TRUE(read.rows.empty());

    // A later change supersedes entry 1: both go, in order.
    const link::JournalEvent again = requested(plenum_1, 200);
    // A new request for plenum 1 supersedes entry 1, which ends it; both ended entries now go out,
    // entry 1 first.
    ASSERT_TRUE(journal.apply(std::span(&again, 1)).ok);
    read = read_ended_journal_after(file, 0, 10);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].outcome, "superseded");
    EXPECT_EQ(read.rows[1].outcome, "confirmed");
    const QJsonObject message = parse_object(journal_json(2, read.rows[0]));
    EXPECT_EQ(message["parameter"].toString(), "plenum_1_setpoint");
    EXPECT_EQ(message["requested"].toString(), "190");
    EXPECT_EQ(message["outcome"].toString(), "superseded");
    // A superseded entry was never confirmed, so confirmed_at is null.
    EXPECT_TRUE(message["confirmed_at"].isNull());
}

link::StatusImage sample_image(bool metric)
{
    link::StatusImage image;
    // Writes a value into the image through the parameter field table; ASSERT can be used in this
    // lambda because it returns void.
    auto set = [&](const char* name, std::int64_t value, int index = 0) {
        const link::Field* field = link::find_field(name);
        ASSERT_NE(field, nullptr) << name;
        ASSERT_TRUE(link::write_entry(image.bytes(), *field, *link::entry_offset(*field, index), value)) << name;
    };
    set("fan_heater_index", 1); // two fan/heaters
    set("incoming_moisture", 221);
    set("discharge_moisture", 155);
    set("meter_roll_speed", 42);
    set("plenum_1_setpoint", 190);
    set("grain_temp_setpoint", 105);
    if (metric)
        image.bytes()[link::offset::user_settings] = 0x80;
    // A non-zero node id and warning id make a current warning; both at zero mean none, as the end
    // of the status test shows.
    image.bytes()[link::offset::warning_node_id] = 0x0E;
    image.bytes()[link::offset::warning_id] = 0x05;
    return image;
}

TEST(MqttMessages, StatusCarriesTheHomeScreensValuesAsNumbers)
{
    struct Case {
        bool metric;
        const char* unit;
        int plenum_1_setpoint;
    };
    for (const Case& c : { Case { false, "F", 190 }, Case { true, "C", 87 } }) {
        const link::StatusImage image = sample_image(c.metric);
        const std::string members = status_members(image, true);
        // Moisture and meter roll speed are kept in tenths, 221 giving 22.1 and 42 giving 4.2.
        // Temperature members carry the unit in their names, and in metric the setpoint of 190
        // comes out as 87. A fan_heater_index of 1 yields plenum 2 members but none for plenum 3.
        const QJsonObject o = parse_object(status_json(members, "2026-12-18 01:02:03"));
        EXPECT_EQ(o["panel_time"].toString(), "2026-12-18 01:02:03");
        EXPECT_EQ(o["link"].toString(), "up");
        EXPECT_EQ(o["temperature_unit"].toString(), c.unit);
        EXPECT_DOUBLE_EQ(o["incoming_moisture_pct"].toDouble(), 22.1);
        EXPECT_DOUBLE_EQ(o["outgoing_moisture_pct"].toDouble(), 15.5);
        EXPECT_DOUBLE_EQ(o["meter_roll_speed_rpm"].toDouble(), 4.2);
        EXPECT_EQ(o[QString("plenum_1_setpoint_") + c.unit].toInt(), c.plenum_1_setpoint);
        EXPECT_TRUE(o.contains(QString("plenum_2_temp_") + c.unit));
        EXPECT_FALSE(o.contains(QString("plenum_3_temp_") + c.unit));
        EXPECT_EQ(o["warning_code"].toString(), "0E05");
        EXPECT_FALSE(o["warning_text"].toString().isEmpty());
        EXPECT_FALSE(o["running"].toBool());
    }
    // The clock alone is no change; a value is.
    link::StatusImage image = sample_image(false);
    // status_members leaves out the panel time, so two calls on the same image give equal text and
    // a change is found by comparing it; the link flag is part of that text.
    const std::string before = status_members(image, true);
    EXPECT_EQ(status_members(image, true), before);
    EXPECT_NE(status_members(image, false), before);
    image.bytes()[link::offset::warning_node_id] = 0;
    image.bytes()[link::offset::warning_id] = 0;
    // With node id and warning id both zero, warning_code is null.
    EXPECT_TRUE(parse_object(status_json(status_members(image, true), "t"))["warning_code"].isNull());
}

TEST(MqttMessages, DiscoveryDescribesEveryEntityOnce)
{
    const Topics topics("halcyr", "dryer-1");
    // Built for metric units, so the temperature entities must give Celsius as their unit.
    const std::vector<Message> messages = discovery_messages(topics, true, 2);
    std::set<QString> ids;
    std::set<std::string> config_topics;
    for (const Message& m : messages) {
        EXPECT_TRUE(m.topic.starts_with("homeassistant/")) << m.topic;
        EXPECT_TRUE(m.topic.ends_with("/config")) << m.topic;
        config_topics.insert(m.topic);
        const QJsonObject o = parse_object(m.payload);
        ids.insert(o["unique_id"].toString());
        EXPECT_EQ(o["state_topic"].toString().toStdString(), topics.status());
        EXPECT_EQ(o["availability_topic"].toString().toStdString(), topics.online());
        EXPECT_EQ(o["payload_available"].toString(), "true");
        EXPECT_EQ(o["device"].toObject()["identifiers"].toArray().first().toString(), "halcyr_dryer-1");
        if (o["device_class"].toString() == "temperature") {
            EXPECT_EQ(o["unit_of_measurement"].toString(), "\u00B0C");
        } else if (o["device_class"].toString() == "moisture") {
            EXPECT_EQ(o["unit_of_measurement"].toString(), "%");
        }
    }
    // Unique ids and config topics must each be as many as the messages, so no entity is described
    // twice.
    EXPECT_EQ(ids.size(), messages.size());
    EXPECT_EQ(config_topics.size(), messages.size());
    // Moisture in and out, grain and two plenum temperatures, running, link, warning.
    EXPECT_EQ(messages.size(), 8u);
}

}
