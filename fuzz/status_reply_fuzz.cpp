// The panel's end of the serial link: replies from the board, good and
// damaged, between the screens' change requests. Whatever the board sends,
// every frame the panel writes must be one it means to send, and every view
// must draw what the board reported.
//
// The input is a list of steps, each led by a byte whose low two bits say
// what follows; one poll cycle runs after each step:
//   0  a status image: 300 bytes, sent with their correct CRC
//   1  a reply as it came off the line: 302 bytes, CRC included
//   2  line noise: a length byte, then that many bytes
//   3  a screen asks for a change: row, value length, value bytes;
//      bit 2 also asks for a reconnect, bit 3 runs the 1 s tick
#include "fuzz_input.h"
#include "link/poll_cycle.h"
#include "platform/recording_canvas.h"
#include "status/plenums_view.h"
#include "status/status_bar.h"
#include "status/system_picture.h"
#include "support/frames.h"
#include "support/scripted_serial_port.h"
#include "warnings/warning_screens.h"
#include "warnings/warning_table.h"

namespace halcyr {
namespace {

struct Listener final : link::LinkListener {
    void status_decoded(const link::DecodeResult& result) override { last = result; }
    std::optional<link::DecodeResult> last;
};

void paint_views(const link::StatusImage& image, status::SystemPicture& picture)
{
    gfx::RecordingCanvas canvas;
    bool metric = image.metric_units();
    status::paint_status_bar(canvas, image, { metric, true });
    status::paint_plenums_view(canvas, image, { metric });
    picture.step(image);
    picture.paint(canvas, image, { metric });
    warnings::draw_warning_screen(canvas, image, true);
}

}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr;
    fuzz::FuzzInput in(data, size);
    link::LinkState state;
    testing::ScriptedSerialPort port;
    Listener listener;
    link::PollCycle cycle(state, port, &listener);
    status::SystemPicture picture;

    while (!in.empty()) {
        std::uint8_t step = in.byte();
        switch (step & 3) {
        case 0: {
            link::ImageBytes image {};
            auto body = in.bytes(link::kImageSize);
            std::copy(body.begin(), body.end(), image.begin());
            port.arrive(testing::reply_frame(image));
            break;
        }
        case 1:
            port.arrive(in.bytes(link::kReplySize));
            break;
        case 2:
            port.arrive(in.bytes(in.byte()));
            break;
        case 3: {
            std::size_t row = in.byte();
            auto value = in.bytes(in.byte() % 8);
            state.request_change(row, value);
            if (step & 4)
                state.request_reconnect();
            if (step & 8)
                state.one_second_tick({ 2024, 5, 3, 14, 7, 0 });
            break;
        }
        }

        listener.last.reset();
        cycle.run_once();
        const auto& frame = port.written().back();
        FUZZ_CHECK(testing::frame_kind(frame) != testing::FrameKind::Malformed);
        FUZZ_CHECK(frame.size() <= link::kMaxRequestFrame);

        if (listener.last) {
            if (auto pair = listener.last->record_warning)
                warnings::warning_text(pair->node_id, pair->warning_id);
            paint_views(state.live_image(), picture);
        }
    }
    return 0;
}
