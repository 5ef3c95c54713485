/*
 * Runs the MQTT client on a thread of its own: run() loads and saves the marks, then loops over
 * connecting, pumping the library with mosquitto_loop, and handing refusal, loss or a silent
 * broker to drop(), which destroys the client and sets a retry time. The library's callbacks run
 * inside mosquitto_loop on that same thread and only set fields that run() checks after it
 * returns. While connected, pump() sends the status retained at QoS 0, the discovery configs when
 * units or plenums change, and the warning and journal rows at QoS 1 through their Outbox windows,
 * whose acknowledgements move the marks save_marks() writes.
 */
#include "mqtt/publisher.h"

#include "mqtt/messages.h"
#include "mqtt/store_rows.h"
#include "platform/durable_file.h"
#include "platform/regular_file.h"
#include "platform/small_file.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

namespace halcyr::mqtt {

namespace {

constexpr int kKeepAliveSeconds = 30;
// A broker that takes the connection but does not answer it within this
// is given up and tried again later.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kLongestRetryDelay = std::chrono::seconds(5);
// Both the least time between two pumps and the mosquitto_loop timeout, in milliseconds.
constexpr auto kCheckEvery = std::chrono::milliseconds(250);
// A changed status goes out at most once a second; an unchanged one is repeated once a minute so
// the retained message stays fresh.
constexpr auto kStatusAtMostEvery = std::chrono::seconds(1);
constexpr auto kStatusAtLeastEvery = std::chrono::seconds(60);
// Rows of one stream that may be published and not yet acknowledged at once.
constexpr std::size_t kWindow = 16;

std::string reason_of(int rc)
{
    // MOSQ_ERR_ERRNO leaves the cause in errno; the final period is dropped so the reason fits
    // inside a log sentence.
    std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

std::string connack_reason(int code)
{
    std::string reason = mosquitto_connack_string(code);
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

// mosquitto_lib_init runs once per process however many publishers start.
std::once_flag s_library_once;

}

// One numbered stream read from a store.
struct Publisher::Stream {
    const char* name;
    std::filesystem::path file;
    std::string topic;
    StreamMark* mark; // in m_marks
    Outbox outbox;
    // Starts true so the first pump reads the store.
    bool dirty = true;          // the store may hold more than was read
    struct timespec seen {};    // the file's modification time at the last read
    // -1 means the file was not there at the last read, so a store that stays missing is not read
    // again and again.
    off_t seen_size = -1;
    Clock::time_point retry_at {};
    std::string last_error;
};

Publisher::Publisher(PublisherSettings settings, StatusSource status, Log log)
    : m_settings(std::move(settings))
    , m_status(std::move(status))
    , m_log(std::move(log))
{
}

Publisher::~Publisher() { stop(); }

void Publisher::start()
{
    std::call_once(s_library_once, [] { mosquitto_lib_init(); });
    m_thread = std::thread([this] { run(); });
}

void Publisher::stop()
{
    // A publisher never started, or already stopped, has nothing to stop.
    if (!m_thread.joinable())
        return;
    {
        // m_stop is set under the mutex so the thread cannot check its wait predicate and then
        // miss the notify.
        std::lock_guard lock(m_wait_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The join waits for run() to finish, including the final online=false of finish().
    m_thread.join();
}

void Publisher::tell(const std::string& state)
{
    // A repeated state is not logged again, so a broker away for hours gives one line, not one per
    // retry.
    if (state == m_last_state)
        return;
    m_last_state = state;
    m_log("MQTT: " + state);
}

void Publisher::load_marks()
{
    const platform::SmallFile file = platform::read_small_file(m_settings.marks_file, 256);
    bool fresh = true;
    if (file.status == platform::SmallFile::Status::Read) {
        if (std::optional<Marks> marks = parse_marks(file.bytes)) {
            m_marks = *marks;
            fresh = false;
        } else {
            m_log("MQTT: " + m_settings.marks_file.string() + " is not a marks file; publishing from the stores' newest entries on");
        }
    } else if (file.status != platform::SmallFile::Status::Missing) {
        m_log("MQTT: " + m_settings.marks_file.string() + " " + platform::problem_text(file, 256)
            + "; publishing from the stores' newest entries on");
    }
    if (fresh) {
        // A first start publishes what comes from now on, not all the past.
        constexpr std::int64_t kPastAll = std::numeric_limits<std::int64_t>::max();
        // Only newest_id of these reads is used: the acknowledged mark jumps to each store's
        // present end, so nothing older is published.
        m_marks.warnings.acked = read_warnings_after(m_settings.history_file, kPastAll, 0).newest_id;
        m_marks.journal.acked = read_ended_journal_after(m_settings.journal_file, kPastAll, 0).newest_id;
        // So that the run() loop's first save_marks() writes the fresh marks at once.
        m_marks_dirty = true;
    }
    // Each Stream's mark points into m_marks; save_marks() copies the outbox marks back through it
    // before writing.
    m_warnings.reset(new Stream { "warning", m_settings.history_file, m_settings.topics.warning(), &m_marks.warnings, Outbox(m_marks.warnings, kWindow), {}, {}, {}, {}, {} });
    m_journal.reset(new Stream { "journal", m_settings.journal_file, m_settings.topics.journal(), &m_marks.journal, Outbox(m_marks.journal, kWindow), {}, {}, {}, {}, {} });
}

void Publisher::save_marks()
{
    if (!m_marks_dirty)
        return;
    *m_warnings->mark = m_warnings->outbox.mark();
    *m_journal->mark = m_journal->outbox.mark();
    // Cleared before the write, so a failed write is tried again only once a mark moves again.
    m_marks_dirty = false;
    // Whatever else stands at the name is left alone, and the mark lasts for this run.
    platform::FileResult r = platform::regular_or_missing(m_settings.marks_file);
    if (r.ok)
        r = platform::replace_file(m_settings.marks_file, marks_text(m_marks), 0600);
    // The same error is logged once however often the write fails with it.
    if (!r.ok && r.error != m_marks_error)
        m_log("MQTT: cannot keep what the broker acknowledged: " + r.error);
    m_marks_error = r.error;
}

void Publisher::connect()
{
    const std::string client_id = "halcyr-" + m_settings.topics.dryer_id();
    // Clean session true: the broker keeps nothing of a previous session, and the outboxes resend
    // from the marks instead.
    m_mosq = mosquitto_new(client_id.c_str(), true, this);
    if (!m_mosq) {
        drop("cannot make an MQTT client: out of memory");
        return;
    }
    // Reset for each attempt: m_refused 0 means no refusal and m_dropped -1 no disconnect seen
    // yet.
    m_connected = false;
    m_refused = 0;
    m_dropped = -1;
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &Publisher::on_connect);
    mosquitto_disconnect_callback_set(m_mosq, &Publisher::on_disconnect);
    mosquitto_publish_callback_set(m_mosq, &Publisher::on_publish);
    mosquitto_username_pw_set(m_mosq, m_settings.credentials.user.c_str(), m_settings.credentials.password.c_str());
    const std::string online = m_settings.topics.online();
    // The last will: the broker publishes a retained "false" (5 bytes, QoS 1) on the online topic
    // if the panel goes without a clean disconnect.
    mosquitto_will_set(m_mosq, online.c_str(), 5, "false", 1, true);
    if (m_settings.broker.tls) {
        const char* ca = m_settings.ca_file.empty() ? nullptr : m_settings.ca_file.c_str();
        // Without a CA file, the directory /etc/ssl/certs is given as the CA path instead.
        const int rc = mosquitto_tls_set(m_mosq, ca, ca ? nullptr : "/etc/ssl/certs", nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            drop("cannot use the CA " + m_settings.ca_file + ": " + reason_of(rc));
            return;
        }
    }
    // Starts the connect timeout that run() checks until on_connect reports.
    m_connect_started = Clock::now();
    // Returns before the broker answers; the answer comes through on_connect from within
    // mosquitto_loop.
    const int rc = mosquitto_connect_async(m_mosq, m_settings.broker.host.c_str(), m_settings.broker.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        drop("cannot reach " + m_settings.url + ": " + reason_of(rc));
}

void Publisher::drop(const std::string& reason)
{
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    if (m_connected)
        m_retry_delay = std::chrono::seconds(1);
    m_connected = false;
    // What was in flight is forgotten and both streams marked dirty, so the next connection sends
    // again from the acknowledged marks.
    m_warnings->outbox.connection_lost();
    m_journal->outbox.connection_lost();
    m_warnings->dirty = m_journal->dirty = true;
    tell(reason + "; trying again every few seconds");
    m_retry_at = Clock::now() + m_retry_delay;
    // Example: failing again and again, the retries come after 1, 2, 4, 5, 5 seconds.
    m_retry_delay = std::min<std::chrono::seconds>(m_retry_delay * 2, kLongestRetryDelay);
}

void Publisher::on_connect(struct mosquitto*, void* self, int rc)
{
    auto* p = static_cast<Publisher*>(self);
    // rc is the CONNACK code; a refusal is kept for run() to drop with its text.
    if (rc == 0)
        p->on_connected();
    else
        p->m_refused = rc;
}

void Publisher::on_disconnect(struct mosquitto*, void* self, int rc)
{
    // 0 is a disconnect asked for, other values an error; any value from 0 up makes run() drop the
    // connection.
    static_cast<Publisher*>(self)->m_dropped = rc;
}

void Publisher::on_publish(struct mosquitto*, void* self, int mid)
{
    auto* p = static_cast<Publisher*>(self);
    // The clean stop's online=false was taken, so finish() stops waiting.
    if (mid == p->m_final_mid)
        p->m_final_acked = true;
    // Either outbox moving its mark makes the marks worth saving.
    if (p->m_warnings->outbox.acknowledged(mid) || p->m_journal->outbox.acknowledged(mid))
        p->m_marks_dirty = true;
}

void Publisher::on_connected()
{
    m_connected = true;
    m_retry_delay = std::chrono::seconds(1);
    tell("connected to " + m_settings.url + " as " + m_settings.topics.dryer_id());
    const std::string online = m_settings.topics.online();
    // A retained "true" at QoS 1 replaces the will's "false" for anyone reading the topic.
    mosquitto_publish(m_mosq, nullptr, online.c_str(), 4, "true", 1, true);
    // Status and discovery are sent again on each new connection, and both streams are read again.
    m_status_sent = false;
    m_discovery_shape = -1;
    m_warnings->dirty = m_journal->dirty = true;
}

void Publisher::publish_status(Clock::time_point now)
{
    const StatusSnapshot snapshot = m_status();
    std::string members = status_members(snapshot.image, snapshot.link_up);
    // Compared without the clock, so a ticking clock alone is not a change.
    const bool changed = members != m_status_members;
    // Example: members that changed 0.4 s after the last send wait until 1 s has passed, since
    // m_status_members keeps the old ones until a send; unchanged members go again after 60 s.
    if (!m_status_sent || (changed && now - m_status_at >= kStatusAtMostEvery) || now - m_status_at >= kStatusAtLeastEvery) {
        const std::string payload = status_json(members, snapshot.panel_time);
        const std::string topic = m_settings.topics.status();
        // Time and members move only when the publish was taken, so a refused one is tried again
        // on the next pump.
        if (mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0, true) == MOSQ_ERR_SUCCESS) {
            m_status_sent = true;
            m_status_at = now;
            m_status_members = std::move(members);
        }
    }
    if (m_settings.discovery && snapshot.link_up) {
        // The entities' units and plenums follow the dryer's, once it has reported them.
        const bool metric = snapshot.image.metric_units();
        const int plenums = snapshot.image.fan_heater_count();
        // Plenums and units in one number: 3 plenums metric is 7, imperial 6; -1 means nothing
        // published on this connection.
        const int shape = plenums * 2 + (metric ? 1 : 0);
        if (shape != m_discovery_shape) {
            // A zero-length retained payload, as in the loop below, removes a retained message
            // from the broker.
            for (const Message& m : discovery_messages(m_settings.topics, metric, plenums))
                mosquitto_publish(m_mosq, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()), m.payload.data(), 1, true);
            // Plenums the dryer does not have (any more) are taken away.
            for (const std::string& topic : plenum_discovery_topics(m_settings.topics, plenums + 1, link::kMaxFanHeaters))
                mosquitto_publish(m_mosq, nullptr, topic.c_str(), 0, nullptr, 1, true);
            m_discovery_shape = shape;
        }
    }
}

void Publisher::pump_stream(Stream& s, Clock::time_point now)
{
    struct stat info {};
    if (::stat(s.file.c_str(), &info) == 0) {
        // A change in the store's modification time or size since the last good read means it may
        // hold new rows.
        if (info.st_mtim.tv_sec != s.seen.tv_sec || info.st_mtim.tv_nsec != s.seen.tv_nsec || info.st_size != s.seen_size)
            s.dirty = true;
    } else if (s.seen_size != -1) {
        s.dirty = true; // gone: the store starts afresh
    }
    // Nothing is read while the store is unchanged, the window is full or a read error's pause
    // runs.
    if (!s.dirty || s.outbox.room() == 0 || now < s.retry_at)
        return;
    const std::size_t room = s.outbox.room();
    std::vector<std::string> payloads;
    std::vector<std::int64_t> ids;
    std::string error;
    std::int64_t newest = 0;
    // Either reader's result is taken alike: its error, its newest id, and each row rendered with
    // the sequence its id has under the present base.
    auto take = [&](const auto& read, const auto& to_json) {
        error = read.error;
        newest = read.newest_id;
        for (const auto& row : read.rows) {
            ids.push_back(row.id);
            payloads.push_back(to_json(s.outbox.sequence(row.id), row));
        }
    };
    if (&s == m_warnings.get())
        take(read_warnings_after(s.file, s.outbox.read_after(), room), warning_json);
    else
        take(read_ended_journal_after(s.file, s.outbox.read_after(), room), journal_json);
    if (!error.empty()) {
        // Read again in a while; said once until it reads again.
        if (error != s.last_error)
            m_log("MQTT: " + std::string(s.name) + " messages wait: " + error);
        s.last_error = error;
        s.retry_at = now + std::chrono::seconds(2);
        return;
    }
    s.last_error.clear();
    // The time comes from the stat before the read and the size from one after it; a write between
    // them changes the time and makes the next pump read again.
    s.seen = info.st_mtim;
    s.seen_size = ::stat(s.file.c_str(), &info) == 0 ? info.st_size : -1;
    // These rows were numbered under the old base, so none is sent; dirty stays true and the next
    // pump reads the new store from its first row.
    if (s.outbox.store_newest(newest)) {
        m_marks_dirty = true;
        return; // read again from the new store's start
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        int mid = 0;
        // A publish not taken leaves the rest for later: dirty stays true and read_after() starts
        // after the last row sent.
        if (mosquitto_publish(m_mosq, &mid, s.topic.c_str(), static_cast<int>(payloads[i].size()), payloads[i].data(), 1, false) != MOSQ_ERR_SUCCESS)
            return;
        s.outbox.sent(ids[i], mid);
    }
    // A full read may have left more behind.
    s.dirty = ids.size() == room;
}

void Publisher::pump(Clock::time_point now)
{
    if (now - m_checked_at < kCheckEvery)
        return;
    m_checked_at = now;
    publish_status(now);
    pump_stream(*m_warnings, now);
    pump_stream(*m_journal, now);
}

void Publisher::run()
{
    // A write to a connection the broker has closed (TLS writes with plain
    // write()) must give an error here, not end the panel: SIGPIPE stays
    // blocked on this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The streams must exist before connect(), since drop() reaches into both.
    load_marks();
    save_marks();
    while (!m_stop) {
        const Clock::time_point now = Clock::now();
        if (!m_mosq) {
            if (now >= m_retry_at) {
                connect();
            } else {
                std::unique_lock lock(m_wait_mutex);
                // Waits at most 100 ms between retry checks; stop() wakes it early.
                m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop.load(); });
            }
            continue;
        }
        // Does the network work for up to 250 ms and runs the callbacks, which set m_refused,
        // m_dropped, m_connected and the acknowledgements checked below.
        const int rc = mosquitto_loop(m_mosq, static_cast<int>(kCheckEvery.count()), 1);
        if (m_refused != 0) {
            drop("the broker at " + m_settings.url + " refused the connection: " + connack_reason(m_refused));
            continue;
        }
        if (rc != MOSQ_ERR_SUCCESS || m_dropped >= 0) {
            const std::string reason = m_dropped > 0 ? reason_of(m_dropped) : reason_of(rc);
            drop(m_connected ? "the connection to " + m_settings.url + " was lost: " + reason : "cannot reach " + m_settings.url + ": " + reason);
            continue;
        }
        // No CONNACK more than 5 s after connect() began: the attempt is given up.
        if (!m_connected && Clock::now() - m_connect_started > kConnectTimeout) {
            drop("the broker at " + m_settings.url + " does not answer");
            continue;
        }
        // A fresh time, since the loop may have waited up to 250 ms.
        if (m_connected)
            pump(Clock::now());
        // Each round; it writes only when an acknowledgement or a fresh store moved a mark.
        save_marks();
    }
    finish();
}

void Publisher::finish()
{
    if (m_mosq && m_connected) {
        // A clean stop says so; the last will is for the others.
        const std::string online = m_settings.topics.online();
        // The message id is kept so on_publish can tell this one's acknowledgement.
        if (mosquitto_publish(m_mosq, &m_final_mid, online.c_str(), 5, "false", 1, true) == MOSQ_ERR_SUCCESS) {
            const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
            // Waits up to a second for that acknowledgement, ending early on a disconnect or a
            // loop error.
            while (!m_final_acked && m_dropped < 0 && Clock::now() < until)
                if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                    break;
        }
        mosquitto_disconnect(m_mosq);
        // One more loop lets the DISCONNECT go out before the client is destroyed.
        mosquitto_loop(m_mosq, 50, 1);
        m_log("MQTT: disconnected from " + m_settings.url);
    }
    // Keeps acknowledgements that came in during the last waits.
    save_marks();
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    m_connected = false;
}

}
