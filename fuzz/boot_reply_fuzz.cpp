// The bootloader against a board that answers badly: a scan, then an upload
// of a program to every node the scan found, with each request answered as
// the input says. Whatever comes back, every frame the bootloader writes
// must be a whole request with its CRC.
//
// The first byte's low bit chooses the program: a small one, or one large
// enough that the upload runs for hundreds of frames. Then each frame the
// bootloader writes takes one step of the input, led by a byte whose low
// two bits say how the board answers:
//   0  as the simulator's node network does
//   1  with a reply of the input's making: a length byte, that many bytes,
//      then the CRC over them
//   2  with line noise: a length byte, then that many bytes
//   3  not at all
#include "bootloader/bootloader_core.h"
#include "bootloader/hex_builder.h"
#include "common/crc16.h"
#include "fuzz_input.h"
#include "support/frames.h"
#include "support/queued_asker.h"
#include "support/scripted_serial_port.h"
#include "sim/node_network.h"

#include <fstream>

namespace halcyr {
namespace {

namespace fs = std::filesystem;

struct Output final : boot::BootloaderOutput {
    void add_line(boot::LogId, const std::string&) override { }
    void replace_last_line(boot::LogId, const std::string&) override { }
    void clear_log(boot::LogId) override { }
    void select_node_line(int) override { }
    void upload_finished() override { }
};

struct Launcher final : boot::Launcher {
    bool start(const fs::path&) override { return true; }
};

// A prompt takes its answer from the input, so both ways are tried.
struct Prompts final : platform::Prompts {
    explicit Prompts(fuzz::FuzzInput& in) : m_in(in) { }
    platform::PromptAnswer ask(std::string_view, std::string_view, platform::PromptButtons, platform::PromptIcon) override
    {
        static constexpr platform::PromptAnswer kAnswers[] = { platform::PromptAnswer::Ok, platform::PromptAnswer::Cancel,
            platform::PromptAnswer::Yes, platform::PromptAnswer::No, platform::PromptAnswer::Retry };
        return kAnswers[m_in.byte() % std::size(kAnswers)];
    }
    fuzz::FuzzInput& m_in;
};

// Two program folders with an image for every kind of node: a small one,
// uploaded in a few dozen frames, and a larger one whose upload is long
// enough for trouble to strike deep inside it.
constexpr const char* kPrograms[] = { "CAN_DRYER_P001", "CAN_DRYER_P002" };
constexpr std::size_t kImageSizes[] = { 600, 12000 };

const fs::path& panel_root()
{
    static const fs::path root = [] {
        for (std::size_t p = 0; p < std::size(kPrograms); ++p) {
            fs::path folder = fuzz::scratch_folder() / "Hard Disk" / kPrograms[p];
            fs::create_directories(folder);
            for (const char* name : { "DI.HEX", "FH.HEX", "MI.HEX", "MC.HEX", "MC_GEN2.HEX" })
                std::ofstream(folder / name, std::ios::binary) << boot::testing::hex_file_of_size(kImageSizes[p]);
            for (const char* name : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
                std::ofstream(folder / name, std::ios::binary) << "exe";
        }
        return fuzz::scratch_folder();
    }();
    return root;
}

}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr;
    fuzz::FuzzInput in(data, size);
    const char* program = kPrograms[in.byte() & 1];
    platform::PanelPaths paths(panel_root());
    Prompts prompts(in);
    Launcher launcher;
    Output output;
    std::int64_t now = 0;
    testing::QueuedAsker asker(prompts);
    boot::BootloaderCore core(paths, prompts, asker, launcher, output, [&] { return now; });

    testing::ScriptedSerialPort port;
    sim::NodeNetwork board;
    port.on_write = [&](const std::vector<std::uint8_t>& frame) {
        FUZZ_CHECK(frame.size() >= 4 && frame.size() <= boot::kMaxFrame);
        FUZZ_CHECK(crc16_matches(frame));
        switch (in.byte() & 3) {
        case 0:
            for (const sim::TimedBytes& reply : board.handle(frame))
                port.arrive(reply.bytes);
            break;
        case 1: {
            auto head = in.bytes(in.byte());
            port.arrive(testing::with_crc({ head.begin(), head.end() }));
            break;
        }
        case 2:
            port.arrive(in.bytes(in.byte()));
            break;
        }
    };
    core.set_transport(&port);

    // What a tick posts is asked once it has returned, as the event loop does.
    auto tick = [&] {
        core.tick();
        asker.run_posted();
        now += 50;
    };
    core.start_scan();
    for (int i = 0; i < 10 && !in.empty(); ++i)
        tick();
    core.refresh_program_folders();
    core.select_program(program);
    core.start_upload();
    // The board goes quiet when the input runs out; nothing new can happen after.
    for (int i = 0; i < 20000 && core.upload_active() && !in.empty(); ++i)
        tick();
    return 0;
}
