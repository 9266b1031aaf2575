/*
 * Sends desktop notifications and tray balloons to a private notification daemon on a virtual
 * display and compares what arrives with what was sent. The first two tests start the display,
 * then the daemon, and put its bus address in the environment before the code under test runs. The
 * last test takes the bus away and expects both the probe and the send to report failure. The
 * environment belongs to the whole process, so each test sets what it relies on.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/CSystemTray.h"
#include "platform/desktop/DesktopNotifications.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/XvfbSession.h"

namespace {

TEST(DesktopNotifications, ArriveAsSentWithTheBodyEscaped) {
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.ok());
    // Declared after the display it runs on, so it is destroyed first.
    NotificationDaemon daemon(xvfb.display());
    ASSERT_TRUE(daemon.ok());
    setenv("DBUS_SESSION_BUS_ADDRESS", daemon.busAddress().c_str(), 1);

    EXPECT_TRUE(platform::NotificationServerReachable());
    EXPECT_TRUE(platform::SendDesktopNotification("Glimmerons", "Zelmo", "first",
                                                  "dialog-information", 10000));
    EXPECT_TRUE(platform::SendDesktopNotification("Glimmerons", "Zelmo",
                                                  "<b>not bold</b> & <a href='x'>no link</a>",
                                                  "dialog-information", 10000));
    std::vector<ReceivedNotification> received;
    // Each poll replaces the list, so a single call has to return both notifications.
    for (int i = 0; i < 100 && received.size() < 2; ++i) received = daemon.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].appName, "Glimmerons");
    EXPECT_EQ(received[0].summary, "Zelmo");
    EXPECT_EQ(received[0].body, "first");
    // 10000 ms as sent is 10000 * 1000 microseconds here.
    EXPECT_EQ(received[0].timeoutMicroseconds, 10000000);
    EXPECT_EQ(received[1].body,
              "&lt;b&gt;not bold&lt;/b&gt; &amp; &lt;a href=&apos;x&apos;&gt;no link&lt;/a&gt;");
}

TEST(DesktopNotifications, BalloonsAreCutToTheirLengths) {
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.ok());
    NotificationDaemon daemon(xvfb.display());
    ASSERT_TRUE(daemon.ok());
    setenv("DBUS_SESSION_BUS_ADDRESS", daemon.busAddress().c_str(), 1);

    CSystemTray tray;
    ASSERT_TRUE(tray.balloonSupported);
    // The text comes first, the title second: 300 characters are cut to 255, 100 to 63.
    tray.ShowBalloon(std::wstring(300, L'b'), std::wstring(100, L't'));
    // Exactly 255 characters sit on the limit and must arrive whole; an empty title stays empty.
    tray.ShowBalloon(std::wstring(255, L'b'), L"");
    std::vector<ReceivedNotification> received;
    for (int i = 0; i < 100 && received.size() < 2; ++i) received = daemon.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, std::string(255, 'b'));
    EXPECT_EQ(received[0].summary, std::string(63, 't'));
    EXPECT_EQ(received[1].body, std::string(255, 'b'));
    EXPECT_EQ(received[1].summary, "");
}

TEST(DesktopNotifications, NoBusMeansNoServerAndNoBusStarted) {
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/glim-nobus-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty runtime folder also rules out a bus socket found there when no address is set.
    setenv("XDG_RUNTIME_DIR", folder, 1);
    EXPECT_FALSE(platform::NotificationServerReachable());
    EXPECT_FALSE(platform::SendDesktopNotification("Glimmerons", "Zelmo", "lost",
                                                   "dialog-information", 10000));
    std::filesystem::remove_all(folder);
}

}  // namespace
