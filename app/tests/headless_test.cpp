#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

// Screens must be drivable without a display: CI has none.
TEST(Headless, WindowsShowOnTheOffscreenPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QWidget w;
    w.setWindowTitle(QStringLiteral("Brevalto"));
    w.show();
    EXPECT_TRUE(w.isVisible());
}
