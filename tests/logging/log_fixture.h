#pragma once

#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "link/status_image.h"
#include "logging/records.h"
#include "platform/panel_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace halcyr::logging {

namespace fs = std::filesystem;
using halcyr::testing::read_file;

// A panel root and a clock for one test.
class LogFixture : public ::testing::Test {
protected:
    LogFixture() : m_paths(m_root.path()) { }

    // A sample record whose moisture fields carry n, so tests can tell records apart.
    static SampleBytes numbered_sample(int n)
    {
        SampleBytes r {};
        r[4] = static_cast<std::uint8_t>(n >> 8);
        r[5] = static_cast<std::uint8_t>(n);
        r[13] = 10;
        r[16] = 3;
        r[17] = 5;
        return r;
    }
    static int sample_number(const SampleBytes& r) { return r[4] << 8 | r[5]; }

    // A file of `count` numbered sample records starting at `first`, plus `extra` stray bytes.
    static void write_samples(const fs::path& file, int first, int count, std::size_t extra = 0)
    {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            SampleBytes r = numbered_sample(first + i);
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }
        out << std::string(extra, '\x7f');
    }

    halcyr::testing::TempFolder m_root;
    halcyr::testing::ManualClock m_clock;
    platform::PanelPaths m_paths;
};

}
