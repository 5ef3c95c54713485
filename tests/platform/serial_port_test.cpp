/*
 * Checks TermiosPort on a pseudo-terminal pair: the test works the master side and the port opens
 * the slave. The tests cover the link settings, restoring the terminal's earlier settings on
 * close, refusing a second open, reads that return at once, dropping stale input on open, writes
 * and purge. apply_link_settings is also checked on a bare termios block, because a
 * pseudo-terminal drops parity.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace halcyr::platform {
namespace {

// A pseudo-terminal pair: the test holds the master, the port opens the slave.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the master from becoming the test's controlling terminal. grantpt and
        // unlockpt must succeed before the slave can be opened, and ptsname gives its path.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(::grantpt(m_master), 0);
        ASSERT_EQ(::unlockpt(m_master), 0);
        m_slave_path = ::ptsname(m_master);
    }
    void TearDown() override
    {
        // The master is still −1 if SetUp failed before opening it.
        if (m_master >= 0)
            ::close(m_master);
    }

    // Each write must go through in one call; a short write fails the test.
    void master_write(std::span<const std::uint8_t> bytes) { ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Reads from the port until `want` bytes have come or a generous time has passed.
    std::size_t read_until(TermiosPort& port, std::span<std::uint8_t> buffer, std::size_t want)
    {
        std::size_t got = 0;
        // Up to 200 tries 5 ms apart, about one second. Each read fills the buffer from where the
        // previous one stopped.
        for (int i = 0; i < 200 && got < want; ++i) {
            got += port.read_available(buffer.subspan(got));
            if (got < want)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    }

    int m_master = -1;
    std::string m_slave_path;
};

TEST_F(PtyPair, OpensWithTheLinkSettingsAndRestoresThemOnClose)
{
    // A second descriptor on the slave stays open across the port's life, to read the settings
    // before the port opens and after it closes.
    int probe = ::open(m_slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios before {};
    ASSERT_EQ(::tcgetattr(probe, &before), 0);
    {
        std::string error;
        auto port = TermiosPort::open(m_slave_path, &error);
        ASSERT_TRUE(port) << error;
        termios t {};
        ASSERT_EQ(::tcgetattr(port->fd(), &t), 0);
        EXPECT_EQ(cfgetispeed(&t), B38400);
        EXPECT_EQ(cfgetospeed(&t), B38400);
        // A pseudo-terminal has no parity hardware and drops PARENB; the
        // line settings themselves are checked on a termios block below.
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_TRUE(t.c_iflag & INPCK);
        EXPECT_FALSE(t.c_iflag & ISTRIP);
        EXPECT_FALSE(t.c_lflag & ICANON);
        // VMIN and VTIME of 0 make a read return at once with whatever has arrived, even nothing.
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
    }
    termios after {};
    ASSERT_EQ(::tcgetattr(probe, &after), 0);
    // Closing the port must put back the control and local flags read before it opened.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(probe);
}

TEST_F(PtyPair, SecondOpenIsRefusedWhileTheFirstHoldsThePort)
{
    auto first = TermiosPort::open(m_slave_path);
    ASSERT_TRUE(first);
    std::string error;
    // The first port still holds the slave, so this open is refused with a reason containing "in
    // use". Once first is reset, the device opens again.
    auto second = TermiosPort::open(m_slave_path, &error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    first.reset();
    EXPECT_TRUE(TermiosPort::open(m_slave_path));
}

TEST(TermiosPort, LinkSettingsAre38400EvenParityOneStopBitRaw)
{
    // Every field starts opposite to the wanted setting: 7 bits, odd parity, two stop bits,
    // hardware flow control, stripping, ignored parity errors, XON, CR translation, canonical echo
    // and output processing. Each one must therefore be changed.
    termios t {};
    t.c_cflag = CS7 | PARODD | CSTOPB | CRTSCTS;
    t.c_iflag = ISTRIP | IGNPAR | IXON | ICRNL;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_oflag = OPOST;
    apply_link_settings(t);
    EXPECT_EQ(cfgetispeed(&t), B38400);
    EXPECT_EQ(cfgetospeed(&t), B38400);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & (PARODD | CSTOPB | CRTSCTS));
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_iflag & INPCK);
    // PARMRK was not set beforehand, so this also shows it is not turned on.
    EXPECT_FALSE(t.c_iflag & (ISTRIP | IGNPAR | PARMRK | IXON | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(TermiosPort, MissingDeviceGivesAReason)
{
    std::string error;
    // The error names the path that failed.
    EXPECT_FALSE(TermiosPort::open("/nonexistent/ttyS9", &error));
    EXPECT_NE(error.find("/nonexistent/ttyS9"), std::string::npos);
}

TEST(TermiosPort, RegularFileIsNotASerialPort)
{
    // mkstemp makes a unique regular file, which opens fine as a file but must be refused as a
    // port.
    char path[] = "/tmp/halcyr-notatty-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string error;
    EXPECT_FALSE(TermiosPort::open(path, &error));
    EXPECT_NE(error.find("not a serial port"), std::string::npos) << error;
    ::unlink(path);
}

TEST_F(PtyPair, ReadsReturnAtOnceWithWhatHasArrived)
{
    auto port = TermiosPort::open(m_slave_path);
    ASSERT_TRUE(port);
    std::array<std::uint8_t, 302> buffer {};

    auto start = std::chrono::steady_clock::now();
    // With nothing pending, the read must return 0 within 100 ms instead of waiting.
    EXPECT_EQ(port->read_available(buffer), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    // Every byte value passes untouched, NUL and 0xFF included.
    std::array<std::uint8_t, 256> all {};
    // All 256 byte values go through, so any CR translation, parity marking or stripping would
    // show in the comparison.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    master_write(all);
    std::array<std::uint8_t, 256> got {};
    ASSERT_EQ(read_until(*port, got, all.size()), all.size());
    EXPECT_EQ(got, all);
}

// A reply that arrived after the program before us last read the line is
// not this run's: opening the port drops it, and only what comes after is read.
TEST_F(PtyPair, OpeningDropsWhatWaitsInTheLine)
{
    const std::array<std::uint8_t, 5> stale { 0x11, 0x22, 0x33, 0x44, 0x55 };
    {
        auto earlier = TermiosPort::open(m_slave_path);
        ASSERT_TRUE(earlier);
        master_write(stale);
        // The wait lets the stale bytes reach the slave's input before the earlier port closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto port = TermiosPort::open(m_slave_path);
    ASSERT_TRUE(port);
    const std::array<std::uint8_t, 3> fresh { 0xA1, 0xA2, 0xA3 };
    master_write(fresh);
    std::array<std::uint8_t, 16> got {};
    ASSERT_EQ(read_until(*port, got, fresh.size()), fresh.size());
    // After a further wait, reading into the rest of the buffer must still give 0, so no stale
    // byte comes after the fresh ones either.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port->read_available(std::span<std::uint8_t>(got).subspan(fresh.size())), 0u);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), got.begin()));
}

TEST_F(PtyPair, WritesReachThePeerAndPurgeDropsWhatWaits)
{
    auto port = TermiosPort::open(m_slave_path);
    ASSERT_TRUE(port);
    // These seven bytes written by the port must reach the master unchanged.
    const std::array<std::uint8_t, 7> idle { 0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0 };
    ASSERT_TRUE(port->write(idle));
    std::array<std::uint8_t, 7> got {};
    std::size_t n = 0;
    for (int i = 0; i < 200 && n < got.size(); ++i) {
        ssize_t r = ::read(m_master, got.data() + n, got.size() - n);
        if (r > 0)
            n += static_cast<std::size_t>(r);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(n, got.size());
    EXPECT_EQ(got, idle);

    master_write(idle);
    // The wait lets the bytes written by the master reach the port's input queue, so purge has
    // something to discard.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port->purge();
    std::array<std::uint8_t, 16> buffer {};
    EXPECT_EQ(port->read_available(buffer), 0u);
}

}
}
