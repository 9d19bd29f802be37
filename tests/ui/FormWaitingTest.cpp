/*
 * Checks that a waiting window built over a shown main window comes up at once, frameless and
 * partly transparent, with its label fully inside it and its centre within two pixels of the main
 * window's centre.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "QtApp.h"
#include "ui/FormWaiting.h"

namespace {

TEST(WaitWindowTest, ShowsCentredOnTheMainWindow)
{
    QtApp();
    QWidget main;
    main.setGeometry(100, 80, 600, 400);
    main.show();

    TFormWaiting waiting(&main);
    EXPECT_TRUE(waiting.isVisible());
    EXPECT_TRUE(waiting.isWindow());
    EXPECT_TRUE(waiting.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GE(waiting.width(), 299);
    EXPECT_GE(waiting.height(), 42);
    EXPECT_TRUE(waiting.rect().contains(waiting.Label1()->geometry()));  // the text is not cut
    // 215 / 255 is about 0.843; the 0.01 tolerance allows for rounding.
    EXPECT_NEAR(waiting.windowOpacity(), 215.0 / 255.0, 0.01);
    EXPECT_EQ(waiting.Label1()->text(), "Пожалуйста, подождите. Идет удаление истории...");
    EXPECT_EQ(waiting.Label1()->pos(), QPoint(16, 16));
    const QPoint offset = waiting.frameGeometry().center() - main.frameGeometry().center();
    // The Manhattan length adds the absolute x and y offsets, so an offset of (1, 1) still passes.
    EXPECT_LE(offset.manhattanLength(), 2);
}

}  // namespace
