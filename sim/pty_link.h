#pragma once

#include <memory>
#include <string>

namespace halcyr::sim {

// A pseudo-terminal standing in for the serial line, with a symlink to its
// slave end that the panel opens as its port.
//
// The simulator keeps a descriptor of the slave open itself: without it the
// master reads EIO whenever the panel closes the port, and the line settings
// would be lost between the panel's opens.
class PtyLink {
public:
    // Refuses to replace anything but a symlink at link_path.
    static std::unique_ptr<PtyLink> create(const std::string& link_path, std::string* error);
    ~PtyLink();

    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    int master_fd() const { return m_master; }
    const std::string& slave_path() const { return m_slave_path; }

    // Drops what the panel has not read. A reply nobody reads would
    // otherwise fill the terminal until writes block.
    void discard_unread();

private:
    PtyLink() = default;

    int m_master = -1;
    int m_slave = -1;
    std::string m_slave_path;
    std::string m_link_path;
};

}
