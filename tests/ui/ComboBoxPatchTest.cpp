/*
 * Checks the drop-down hint of the single TComboBoxPatch against a real QComboBox whose list is
 * open. The fixture creates the patch before showing the combo, sends synthetic mouse moves to the
 * list's viewport, and then reads the hint label's text and position and the patch's LastItem. The
 * tests cover AlwaysShowHint, hints only for items too wide for the list, SetActive, and the rule
 * of one instance per application.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

#include "QtApp.h"
#include "ui/ComboBoxPatch.h"

namespace {

class DropDownHintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        patch = std::make_unique<TComboBoxPatch>();
        // At 120 pixels the 300-character item 2 overflows its row, while items 0, 1 and 3 fit.
        combo.setFixedWidth(120);
        combo.addItems({"a", "bb", QString(300, u'W'), "ccc"});
        combo.move(20, 20);
        combo.show();
        // showPopup comes after show, so the list has a shown combo to open under.
        combo.showPopup();
        ASSERT_TRUE(combo.view()->isVisible());
    }
    // Closes the list before the members are destroyed in reverse order: combo, then patch, then
    // app.
    void TearDown() override { combo.hidePopup(); }

    QWidget* viewport() { return combo.view()->viewport(); }
    QRect itemRect(int row) { return combo.view()->visualRect(combo.model()->index(row, 0)); }

    // Moves the mouse to a point of the list's viewport (or of another widget).
    void moveTo(QWidget* target, const QPoint& local)
    {
        const QPoint global = target->mapToGlobal(local);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the hint's state can be checked right after the move.
        QApplication::sendEvent(target, &move);
    }
    void moveOnItem(int row, const QPoint& offset = QPoint(3, 2))
    {
        moveTo(viewport(), itemRect(row).topLeft() + offset);
    }
    QPoint expectedHintPos(int row)
    {
        // The hint sits 10 pixels right of and 13 pixels below the item's top-left corner, in
        // screen coordinates.
        return viewport()->mapToGlobal(itemRect(row).topLeft()) + QPoint(10, 13);
    }

    // Declared first, so the application outlives the patch and the combo.
    WithQtApp app;
    std::unique_ptr<TComboBoxPatch> patch;
    QComboBox combo;
};

TEST_F(DropDownHintTest, AlwaysShowHintFollowsTheItemUnderTheMouse)
{
    patch->AlwaysShowHint = true;
    QLabel* hint = patch->HintWindow();

    moveOnItem(1);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "bb");
    EXPECT_EQ(hint->pos(), expectedHintPos(1));
    EXPECT_EQ(patch->LastItem(), 1);

    moveOnItem(3);
    EXPECT_EQ(hint->text(), "ccc");
    EXPECT_EQ(hint->pos(), expectedHintPos(3));

    // Within the same item nothing is shown again.
    hint->hide();
    // (6, 3) is still inside item 3, so the hidden hint stays hidden.
    moveOnItem(3, QPoint(6, 3));
    EXPECT_FALSE(hint->isVisible());

    moveOnItem(0);
    EXPECT_TRUE(hint->isVisible());
    moveTo(&combo, QPoint(2, 2));  // off the list
    EXPECT_FALSE(hint->isVisible());
    // Leaving the list resets the last item to -1.
    EXPECT_EQ(patch->LastItem(), -1);
}

TEST_F(DropDownHintTest, WithoutAlwaysShowHintOnlyTooWideItemsGetOne)
{
    QLabel* hint = patch->HintWindow();
    // The hint shows at most 128 characters; the assertion checks that even those are wider than
    // the row.
    const QString shown = combo.itemText(2).left(128);
    ASSERT_GT(combo.view()->fontMetrics().horizontalAdvance(shown), itemRect(2).right())
        << "the long item must not fit its list for this test";

    moveOnItem(0);
    EXPECT_FALSE(hint->isVisible());
    moveOnItem(2);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), shown);  // cut to 128 characters
    EXPECT_EQ(hint->pos(), expectedHintPos(2));
    moveOnItem(1);
    EXPECT_FALSE(hint->isVisible());

    // Closing the list hides the hint.
    moveOnItem(2);
    ASSERT_TRUE(hint->isVisible());
    // Closing the list hides the hint without any mouse move.
    combo.hidePopup();
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(DropDownHintTest, InactiveComponentIgnoresTheMouse)
{
    patch->AlwaysShowHint = true;
    patch->SetActive(false);
    moveOnItem(1);
    EXPECT_FALSE(patch->HintWindow()->isVisible());
    patch->SetActive(true);
    moveOnItem(1);
    EXPECT_TRUE(patch->HintWindow()->isVisible());
}

TEST_F(DropDownHintTest, OnlyOneInstancePerApplication)
{
    TComboBoxPatch* first = patch.get();
    // Two tries show that a refused construction leaves the registered instance unchanged each
    // time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TComboBoxPatch second;
            ADD_FAILURE() << "a second instance was created";
        } catch (const EComboBoxPatchException& e) {
            EXPECT_STREQ(e.what(), "Only one TComboBoxPatch can exist per application.");
        }
        EXPECT_EQ(TComboBoxPatch::Instance(), first);
    }
    // The first one still works.
    patch->AlwaysShowHint = true;
    moveOnItem(1);
    EXPECT_TRUE(patch->HintWindow()->isVisible());

    // Destroying the instance clears Instance(), after which a new one can be created.
    patch.reset();
    EXPECT_EQ(TComboBoxPatch::Instance(), nullptr);
    TComboBoxPatch next;
    EXPECT_EQ(TComboBoxPatch::Instance(), &next);
}

}  // namespace
