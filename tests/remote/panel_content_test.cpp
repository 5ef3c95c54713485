/*
 * Tests that PanelContent's status JSON lists operator notices. The content is built over a
 * temporary panel folder, a fixed manual clock, a link state and a screen source on a bare window.
 * Notices appear only once set_notices hands over an OperatorNotices, and then each entry carries
 * its store, time and text in the order reported.
 */
#include "remote/panel_content.h"

#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace halcyr::remote {
namespace {

TEST(PanelContentStatus, ListsWhatTheOperatorWasToldOfDataNotKept)
{
    testing::test_app();
    testing::TempFolder root;
    const platform::PanelPaths paths(root.path());
    const testing::ManualClock clock({ 2026, 12, 18, 1, 30, 0 });
    link::LinkState link(10);
    QWidget window;
    ScreenSource screen(&window);
    PanelContent content(link, paths, clock, screen);

    // Each call parses status_json afresh, so it shows the notices as they stand at that moment.
    auto notices_of = [&] { return QJsonDocument::fromJson(QByteArray::fromStdString(content.status_json())).object()["notices"].toArray(); };
    EXPECT_TRUE(notices_of().isEmpty()) << "no notices without the panel's";

    platform::OperatorNotices notices;
    content.set_notices(&notices);
    EXPECT_TRUE(notices_of().isEmpty());
    // The expected text below keeps only the cause after the last colon, not the file path before
    // it.
    notices.report_not_kept("long-term data log", "its records", "cannot write /r/LongTermDataLog.dat: No space left on device", clock.local_time());
    notices.report_set_aside("change journal", "The change journal could not be read; it was set aside as X and a new one was started.", clock.local_time());

    const QJsonArray listed = notices_of();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject()["store"].toString(), "long-term data log");
    // The time is the clock's local time, formatted as year-month-day hour:minute:second.
    EXPECT_EQ(listed[0].toObject()["time"].toString(), "2026-12-18 01:30:00");
    EXPECT_EQ(listed[0].toObject()["text"].toString(),
        "The long-term data log cannot be written (No space left on device): its records are not kept until this is mended.");
    EXPECT_EQ(listed[1].toObject()["store"].toString(), "change journal");
}

}
}
