/*
 * Exercises WarningWindow and the HelpDialog it opens under the shared test QApplication, with a
 * temporary folder as the panel's root. The fixture builds a LinkState, display flags, scripted
 * prompts and panel paths and hands them to a WarningWindow parented to a plain main window. Tests
 * set the live warning through the link and write help pictures and texts under Hard
 * Disk/WarningBitmaps. They then call the window's timer entry points (repaint_warning,
 * repaint_band, advance_door_animation) directly instead of waiting for timers. They cover layout
 * and title, opening and closing the help page, the retry/cancel prompt for a missing picture, the
 * door animation, and HelpDialog::load_picture refusing files it must not decode.
 */
#include "platform/qt/controls.h"
#include "platform/qt/panel_window.h"
#include "resources/bitmap_store.h"
#include "warnings/qt/help_dialog.h"
#include "warnings/qt/warning_window.h"

#include "support/link_state_helpers.h"
#include "support/qt_app.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace halcyr::warnings {
namespace {

using platform::PromptAnswer;

// Renders a solid image of the given size and returns its BMP file bytes. Tests can then write
// real, decodable pictures of a known colour and check one pixel after painting.
std::string bmp_bytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// A BMP header that claims a picture of 100000 x 100000 pixels and holds none.
std::string huge_bmp_header()
{
    // put32 stores each 32-bit value low byte first, as BMP headers are laid out. The file size
    // and the pixel offset both say 54, so the header promises 24-bit pixels and none follow it.
    std::string b(54, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    b[26] = 1;  // planes
    b[28] = 24; // bits per pixel
    return b;
}

// The windows draw the panel's bitmaps, which live in the resources.
QApplication& app_with_artwork() { return halcyr::testing::test_app(); }

// Members are built in declaration order: the application first, then everything the window takes
// by reference, and the window last with main_window as its parent.
class WarningWindowTest : public ::testing::Test {
protected:
    // Both helpers change the shared link that the window reads on its timer ticks.
    void set_warning(std::uint8_t node, std::uint8_t id) { halcyr::testing::set_live_warning(link, node, id); }
    void lose_link() { halcyr::testing::lose_link(link); }
    void write_picture(const std::string& name, QColor color, QSize size = { 500, 400 })
    {
        root.write("Hard Disk/WarningBitmaps/" + name, bmp_bytes(size, color));
    }
    // Returns the help list's lines in order. If no list with kListId is found it returns an empty
    // list, so a missing list shows up as a content mismatch instead of a crash.
    QStringList list_entries(QWidget* dialog)
    {
        auto* list = qobject_cast<QListWidget*>(ui::find_control(dialog, HelpDialog::kListId));
        QStringList out;
        for (int i = 0; list && i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The page counts as closed once the window no longer holds a help dialog.
    bool help_closed() { return window.help_dialog() == nullptr; }

    QApplication& app = app_with_artwork(); // before any widget
    halcyr::testing::TempFolder root { "halcyr-warnings" };
    platform::PanelPaths paths { root.path() };
    link::LinkState link;
    PlainDisplayFlags flags;
    halcyr::testing::ScriptedPrompts prompts;
    QWidget main_window;
    WarningWindow window { { link, flags, prompts, paths }, &main_window };
};

TEST_F(WarningWindowTest, IsTheWarningWindowWithItsHelpButton)
{
    EXPECT_EQ(window.objectName(), "WARNING_WINDOW");
    // With no warning set yet, the title carries the " - 05" suffix.
    EXPECT_EQ(window.geometry(), QRect(10, 20, 430, 325));
    EXPECT_EQ(window.title(), " WARNING - DRYER SHUTTING DOWN! - 05");
    // The help button is found by its control id and must sit in the window's client area, not on
    // the frame.
    auto* button = qobject_cast<ui::BitmapButton*>(ui::find_control(&window, 34884));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), window.client());
    EXPECT_EQ(button->geometry(), QRect(110, 125, 200, 50));
    EXPECT_EQ(button->normal_bitmap(), 205);
}

TEST_F(WarningWindowTest, TheTimersSetTheTitleFromWhatItShowsAndPaintingDoesNot)
{
    set_warning(14, 5);
    // grab() paints the window off screen with the warning set, and the title must not move.
    window.grab();
    EXPECT_EQ(window.title(), " WARNING - DRYER SHUTTING DOWN! - 05") << "a paint only draws";

    // Hidden, so nothing is painted: the title follows all the same.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<void()> tick;
        const char* title;
    };
    // Each step changes the state, then runs one timer entry point. A warning repaint drops the "
    // - 05" suffix, and a band repaint after link loss shows the connection-lost title.
    const Step steps[] = {
        { "warning, window repaint", [] {}, [this] { window.repaint_warning(); }, " WARNING - DRYER SHUTTING DOWN!" },
        { "link lost, band repaint", [this] { lose_link(); }, [this] { window.repaint_band(); }, " CONNECTION TO DRYER LOST!" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        step.tick();
        EXPECT_EQ(window.title(), step.title);
    }
    // Neither repaint may ask the link to reconnect.
    EXPECT_FALSE(link.reconnect_requested()) << "the 100 ms timer asks for reconnects, not the repaints";
}

TEST_F(WarningWindowTest, HelpButtonOpensTheCurrentWarningsPage)
{
    write_picture("NID_02_WARNING_ID_07.bmp", Qt::darkGreen);
    // The tab comes out as four spaces and each CRLF ends one list entry, as the expected list
    // below shows.
    root.write("Hard Disk/WarningBitmaps/NID_02_WARNING_ID_07.txt", "CHECK THE FAN\tBELT.\r\nCLEAN THE SCREEN.\r\n");
    // The live pair is (5, 7) while the files are named NID_02_WARNING_ID_07. The test expects
    // that picture and text on this pair's page.
    set_warning(5, 7);
    main_window.show();
    window.show();

    qobject_cast<QAbstractButton*>(ui::find_control(&window, 34884))->click();
    HelpDialog* help = window.help_dialog();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->objectName(), "HELP_DIALOG");
    EXPECT_EQ(help->windowTitle(), "Shutdown Help File - 34");
    EXPECT_EQ(help->help_warning(), (WarningPair { 5, 7 }));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(list_entries(help), (QStringList { "CHECK THE FAN    BELT.", "CLEAN THE SCREEN." }));

    const QImage shown = help->client()->grab().toImage();
    // The centre of kPictureRect shows the picture's colour, and no prompt was raised because the
    // picture was found.
    EXPECT_EQ(shown.pixelColor(HelpDialog::kPictureRect.center()), QColor(Qt::darkGreen));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(WarningWindowTest, HelpClosesWhenTheWarningClearsUnlessOpenedFromTheHistory)
{
    set_warning(15, 2);
    write_picture("NID_15_WARNING_ID_02.bmp", Qt::blue);

    // A page not opened from the history closes on this call. The test waits because the dialog
    // goes away only after events run.
    window.open_help({ 15, 2 }, &window, false);
    window.close_help_unless_from_history();
    EXPECT_TRUE(halcyr::testing::wait_until([&] { return help_closed(); }));

    QWidget history;
    // Opened from a history widget with from_history true, the page survives the same call.
    window.open_help({ 15, 2 }, &history, true);
    window.close_help_unless_from_history();
    QApplication::processEvents();
    ASSERT_NE(window.help_dialog(), nullptr);
    EXPECT_TRUE(window.help_dialog()->isVisible());
    EXPECT_TRUE(window.help_from_history());

    // Closing the page itself also resets help_from_history.
    window.help_dialog()->close_help();
    EXPECT_TRUE(halcyr::testing::wait_until([&] { return help_closed(); }));
    EXPECT_FALSE(window.help_from_history()) << "the flag goes with the page";
}

// Only the text file exists and no .bmp. The scripted answers are Retry then Cancel, so the prompt
// is asked exactly twice and Cancel closes the page.
TEST_F(WarningWindowTest, MissingPictureAsksAgainOnRetryAndCancelCloses)
{
    root.write("Hard Disk/WarningBitmaps/NID_15_WARNING_ID_02.txt", "MAX DRYING TIME.\r\n");
    prompts.then_answer(PromptAnswer::Retry);
    prompts.then_answer(PromptAnswer::Cancel);
    window.open_help({ 15, 2 }, &window, false);
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return help_closed(); }));

    ASSERT_EQ(prompts.asked().size(), 2u);
    for (const auto& asked : prompts.asked()) {
        EXPECT_EQ(asked.text, "No help file available for this topic.");
        EXPECT_EQ(asked.caption, " WARNING HELP FILE INFORMATION");
        EXPECT_EQ(asked.buttons, platform::PromptButtons::RetryCancel);
        EXPECT_EQ(asked.icon, platform::PromptIcon::Information);
    }
}

// The operator puts the picture in place while the box is up, then retries.
class PicturePuttingPrompts final : public platform::Prompts {
public:
    std::function<void()> put_picture;
    int asked = 0;
    // The first call writes the picture and answers Retry. Every later call answers Cancel, which
    // would close the page and fail the check that asked is 1.
    PromptAnswer ask(std::string_view, std::string_view, platform::PromptButtons, platform::PromptIcon) override
    {
        if (++asked == 1)
            put_picture();
        return asked == 1 ? PromptAnswer::Retry : PromptAnswer::Cancel;
    }
};

TEST_F(WarningWindowTest, RetryFindsAPictureThatHasArrived)
{
    PicturePuttingPrompts putting;
    putting.put_picture = [&] { write_picture("NID_15_WARNING_ID_02.bmp", Qt::yellow); };
    // A separate window is built so it uses these prompts instead of the fixture's scripted ones.
    WarningWindow own { { link, flags, putting, paths }, &main_window };
    // QPointer becomes null if the dialog is deleted, so the ASSERT below fails instead of
    // touching freed memory.
    QPointer<HelpDialog> help = own.open_help({ 15, 2 }, &own, false);
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return putting.asked > 0; }));
    // A few event-loop passes give the retry time to load the new picture.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    ASSERT_TRUE(help);
    EXPECT_EQ(help->client()->grab().toImage().pixelColor(HelpDialog::kPictureRect.center()), QColor(Qt::yellow));
    EXPECT_EQ(putting.asked, 1);
    EXPECT_FALSE(help->picture_failed());
}

TEST_F(WarningWindowTest, DoorWarningAnimatesTheHelpPicture)
{
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::white };
    // Writes the four door frames IMG_0141 to IMG_0144 in red, green, blue and white.
    for (int i = 0; i < 4; ++i)
        write_picture("IMG_014" + std::to_string(i + 1) + ".bmp", colours[i]);
    write_picture("NID_15_WARNING_ID_02.bmp", Qt::black);
    // The live warning is the door warning (node 14, id 5), while the page shown is for (15, 2),
    // whose own picture is black.
    set_warning(14, 5);

    HelpDialog* help = window.open_help({ 15, 2 }, &window, false);
    const QPoint door = HelpDialog::kDoorRect.center();
    std::vector<QColor> seen;
    for (int tick = 0; tick < 8; ++tick) {
        seen.push_back(help->client()->grab().toImage().pixelColor(door));
        window.advance_door_animation();
    }
    // Frames one to three show for one tick each, and the fourth holds for four ticks before red
    // returns.
    const std::vector<QColor> expected { Qt::red, Qt::green, Qt::blue, Qt::white, Qt::white, Qt::white, Qt::white, Qt::red };
    EXPECT_EQ(seen, expected);

    // Each picture was decoded once; painting again reads no file.
    for (int i = 0; i < 4; ++i)
        std::filesystem::remove(root.path() / "Hard Disk/WarningBitmaps" / ("IMG_014" + std::to_string(i + 1) + ".bmp"));
    // The frame files are gone, yet the door area never falls back to black, so the frames were
    // cached.
    for (int tick = 0; tick < 4; ++tick) {
        window.advance_door_animation();
        EXPECT_NE(help->client()->grab().toImage().pixelColor(door), QColor(Qt::black));
    }
    EXPECT_FALSE(help->picture_failed());
    EXPECT_TRUE(prompts.asked().empty());

    // Changing the live warning and painting leaves the door frame in place. Only the
    // repaint_warning tick switches to the page's own picture.
    set_warning(15, 2);
    help->client()->grab();
    EXPECT_NE(help->client()->grab().toImage().pixelColor(door), QColor(Qt::black)) << "a paint changes nothing";
    window.repaint_warning();
    EXPECT_EQ(help->client()->grab().toImage().pixelColor(door), QColor(Qt::black)) << "the help warning's own picture once the door is shut";
}

TEST_F(WarningWindowTest, BadPictureFilesAreRefusedNotDecoded)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case is refused: an empty file, text, a header claiming a huge picture with no pixels,
    // a real BMP cut to 30 bytes, and a valid BMP one pixel wider than kMaxPictureSide.
    const Case kCases[] = {
        { "empty", "" },
        { "not a picture", "HELP TEXT, NOT A PICTURE\r\n" },
        { "huge", huge_bmp_header() },
        { "picture cut short", bmp_bytes({ 500, 400 }, Qt::red).substr(0, 30) },
        { "too large", bmp_bytes({ HelpDialog::kMaxPictureSide + 1, 1 }, Qt::red) },
    };
    for (const Case& c : kCases) {
        const auto file = root.write(std::string("pictures/") + c.name + ".bmp", c.bytes);
        EXPECT_FALSE(HelpDialog::load_picture(file)) << c.name;
    }
    // A missing file is refused as well.
    EXPECT_FALSE(HelpDialog::load_picture(root.path() / "none.bmp"));
    const auto good = root.write("pictures/good.bmp", bmp_bytes({ 500, 400 }, Qt::red));
    ASSERT_TRUE(HelpDialog::load_picture(good));
    // Decoding the good file twice gives its real size both times.
    EXPECT_EQ(HelpDialog::load_picture(good)->size(), QSize(500, 400));

    // A link is not followed, not even to a good picture.
    const std::filesystem::path link = root.path() / "pictures/link.bmp";
    // A symbolic link is refused even though its target decodes.
    std::filesystem::create_symlink(good, link);
    EXPECT_FALSE(HelpDialog::load_picture(link));

    // A FIFO is refused at once. Should the load wait on it, a writer that
    // comes and goes after a while lets it go on, and the wait is seen.
    const std::filesystem::path fifo = root.path() / "pictures/fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> loaded { false };
    std::atomic<bool> waited { false };
    // Waits up to 300 × 10 ms for the load to return. If it has not, the thread records the wait
    // and briefly opens the FIFO for writing, which unblocks a reader stuck in open.
    std::thread release([&] {
        for (int i = 0; i < 300 && !loaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (loaded)
            return;
        waited = true;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking write open fails when no reader holds the FIFO, so the descriptor is
        // closed only if one was obtained.
        if (fd >= 0)
            ::close(fd);
    });
    EXPECT_FALSE(HelpDialog::load_picture(fifo));
    loaded = true;
    release.join();
    EXPECT_FALSE(waited) << "the load waited on the FIFO";
}

TEST_F(WarningWindowTest, HelpPageWithItsCaptionBarCoversTheScreenExactly)
{
    write_picture("NID_15_WARNING_ID_02.bmp", Qt::blue);
    // The main window's frame at (30, 40) sized 640 × 480 is the area the help page must match.
    main_window.setGeometry(30, 40, 640, 480);
    main_window.show();
    window.show();
    HelpDialog* help = window.open_help({ 15, 2 }, &window, false);
    help->grab();

    ASSERT_TRUE(help->draws_caption()) << "the tests run where no window manager frames dialogs";
    EXPECT_EQ(help->drawn_caption(), "Shutdown Help File - 34");
    // The page's outer frame, with its drawn caption, lands exactly on the main window. Its client
    // area keeps kSize and holds the picture, close and list areas.
    EXPECT_EQ(help->frameGeometry(), QRect(30, 40, 640, 480));
    EXPECT_EQ(help->client_size(), HelpDialog::kSize);
    for (const QRect& part : { HelpDialog::kPictureRect, HelpDialog::kCloseRect, HelpDialog::kListRect })
        EXPECT_TRUE(help->client()->rect().contains(part)) << part.x() << "," << part.y();
    EXPECT_EQ(ui::find_control(help, HelpDialog::kListId)->geometry(), HelpDialog::kListRect);
}

}
}
