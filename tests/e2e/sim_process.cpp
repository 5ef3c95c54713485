/*
 * Runs dryer-sim as a child process in a fresh temporary folder that holds its pty device, control
 * socket, frame log and output log. start must come first, since it sets those paths, and stop
 * closes the control connection, ends the process and drops the folder. frames and wait_for_frames
 * reread the frame log file on every call, while image asks the control socket for a dump.
 * carries_item searches a logged frame for an item laid out as id high byte, id low byte, length,
 * then the value.
 */
#include "sim_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace halcyr::testing {

bool SimProcess::start(const std::vector<std::string>& extra_args)
{
    m_temp.emplace("halcyr-e2e");
    m_folder = m_temp->str();
    // An empty folder path means the temporary folder could not be made, so nothing is spawned.
    if (m_folder.empty())
        return false;
    m_device = m_folder + "/dryer-link";
    m_socket = m_folder + "/sim.sock";
    m_frame_log = m_folder + "/frames.log";
    std::vector<std::string> args { DRYER_SIM_PATH, "--pty", m_device, "--control", m_socket, "--log-frames", m_frame_log };
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    m_pid = spawn_program(args, m_folder + "/sim.log");
    if (m_pid < 0)
        return false;
    // The control socket's file is there from its bind, before it listens.
    return eventually([&] { return file_exists(m_device) && m_control.connect(m_socket); }, std::chrono::seconds(10));
}

void SimProcess::stop()
{
    m_control.close();
    if (m_pid > 0)
        end_program(m_pid);
    m_pid = -1;
    m_temp.reset();
    m_folder.clear();
}

std::vector<LoggedFrame> SimProcess::frames() const
{
    std::vector<LoggedFrame> out;
    std::ifstream in(m_frame_log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        LoggedFrame f;
        // Lines that do not start with a time are skipped.
        if (!(words >> f.time))
            continue;
        std::string byte;
        while (words >> byte)
            f.bytes.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
        out.push_back(std::move(f));
    }
    return out;
}

bool SimProcess::wait_for_frames(std::size_t count)
{
    auto logged = [&] {
        const std::string log = read_file(m_frame_log);
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    };
    // Counts from the lines already logged, so earlier frames don't count; for count 4 the timeout
    // is 14 s.
    const std::size_t until = logged() + count;
    // Generous: the panel polls every 350 ms.
    return eventually([&] { return logged() >= until; }, std::chrono::seconds(10) + count * std::chrono::seconds(1));
}

std::vector<std::uint8_t> SimProcess::image()
{
    std::string reply = command("dump");
    std::vector<std::uint8_t> bytes;
    // Any reply not starting with "ok" gives an empty image.
    if (reply.rfind("ok", 0) != 0)
        return bytes;
    std::istringstream words(reply.substr(2));
    std::string byte;
    while (words >> byte)
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    return bytes;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (std::uint8_t b : bytes) {
        // {0x0A, 0xFF} gives "0A FF"; buf fits a space, two digits and the terminator.
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
        s += buf;
    }
    return s;
}

bool carries_item(const LoggedFrame& frame, std::uint16_t id, const std::vector<std::uint8_t>& value)
{
    std::vector<std::uint8_t> item { static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF),
        static_cast<std::uint8_t>(value.size()) };
    item.insert(item.end(), value.begin(), value.end());
    const auto& b = frame.bytes;
    // The search skips the first two bytes; id 69 with value {190, 0} looks for 00 45 02 BE 00.
    return std::search(b.begin() + std::min<std::size_t>(2, b.size()), b.end(), item.begin(), item.end()) != b.end();
}

}
