// The real main window at its design size, with the desktop's default font, after a read from
// the emulator: the texts the pages show fit their controls, and no page needs scrolling
// sideways.
#include "guisupport/MainWindowRig.h"
#include "guisupport/TextRoom.h"

#include "engine/MsgFile.h"
#include "pages/FormHistory.h"
#include "ui/QtApp.h"
#include "ui/FormMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

const QSize DesignSize(877, 721);

template <typename T>
T* Control(const TformIncl* page, const QString& name) {
    auto* control = qobject_cast<T*>(page->FindControl(name));
    if (!control) throw std::runtime_error("no control " + name.toStdString());
    return control;
}

// Measured texts are compared with "less than" the room they get: a text exactly as wide as its
// room is drawn with its last column cut.

void ExpectFits(const QWidget* control, const QString& text) {
    EXPECT_TRUE(TextFits(control, text)) << control->objectName().toStdString() << " cuts \"" << text.toStdString()
                                         << "\": " << control->fontMetrics().horizontalAdvance(text) << " px in "
                                         << TextRoom(control);
}

// Every edit and drop-down list the page shows holds its own text whole.
void ExpectShownTextsFit(const TformIncl* page) {
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (edit->isVisibleTo(page) && !qobject_cast<const QComboBox*>(edit->parentWidget())) ExpectFits(edit, edit->text());
    for (const QComboBox* box : page->findChildren<QComboBox*>())
        if (box->isVisibleTo(page)) ExpectFits(box, box->currentText());
}

void ShowPage(TformMain& w, const char* name) {
    w.ShowPage(w.PageByName(QString::fromUtf8(name)));
    QApplication::processEvents();
}

bool NeedsSidewaysScroll(const TformIncl* page) {
    return page->findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->horizontalScrollBar()->maximum() > 0;
}

}  // namespace

TEST(WindowTextsFit, PanelPagesHoldTheirTexts) {
    TMainWindowRig rig;
    rig.Emulator().UpdatePanel([](PanelState& s) {
        // ADC code 1 reads as 1983.01 kOhm, the longest resistance text; 254 is the largest nominal.
        s.thresholds[0] = {1, 300, 450, 600, 950};
        s.levels = {1, 512, 512};
        s.loopResistors = "FEFEFEFEFEFEFEFEFEFF";
        // Zone states: normal, violated, faulty.
        s.zones[1][0] = '1';
        s.zones[2][0] = '2';
    });
    TformMain& w = rig.Window();
    // The design size, also where the test screen is narrower and the window started smaller.
    w.resize(DesignSize);
    QApplication::processEvents();
    ASSERT_EQ(w.size(), DesignSize);
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 60s));

    TformIncl* acps = w.PageByName(QStringLiteral("formACPs"));
    ShowPage(w, "formACPs");
    // The live poll brings the level of loop 1 in.
    ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>(acps, "etKOMtsn1")->text() == "1983.01"; }, 15s));
    EXPECT_EQ(Control<QLineEdit>(acps, "etKZn1")->text(), "1983.01");
    // The threshold and live edits of every loop, in both layouts, take the longest text.
    const char* const edits[] = {"etKZn",  "etZAMn",  "etZAM2n", "etZAM1n",  "etRAZn",    "etKOMtsn",
                                 "etKz2n", "etNormn", "etWarnn", "etAlarmn", "etKOMts2n"};
    for (int n = 1; n <= 3; ++n)
        for (const char* prefix : edits) {
            const QLineEdit* edit = Control<QLineEdit>(acps, QString::fromLatin1(prefix) + QString::number(n));
            ExpectFits(edit, edit->text());
            ExpectFits(edit, "1983.01");
        }
    for (int n = 1; n <= 3; ++n)
        for (int r = 1; r <= 3; ++r) {
            const QLineEdit* nominal = Control<QLineEdit>(acps, QStringLiteral("etNomZone%1%2").arg(r).arg(n));
            EXPECT_TRUE(nominal->isVisible());
            EXPECT_EQ(nominal->text(), "254");
            ExpectFits(nominal, nominal->text());
        }

    TformIncl* zones = w.PageByName(QStringLiteral("formZones"));
    ShowPage(w, "formZones");
    for (int i = 1; i <= 6; ++i) {
        ExpectFits(Control<QComboBox>(zones, QStringLiteral("cbAdemco%1").arg(i)), "130: Тревога по зоне");
        for (const char* text : {"Нормальное", "Нарушенное", "Аварийное"})
            ExpectFits(Control<QLineEdit>(zones, QStringLiteral("etState%1").arg(i)), QString::fromUtf8(text));
        for (const char* text : {"пожарный", "вход/выход", "входной", "выходной", "мгновенный"})
            ExpectFits(Control<QLineEdit>(zones, QStringLiteral("etType%1").arg(i)), QString::fromUtf8(text));
        for (const char* text : {"Разомкнутое", "Замкнутое"})
            ExpectFits(Control<QComboBox>(zones, QStringLiteral("cbNorm%1").arg(i)), QString::fromUtf8(text));
    }
    EXPECT_EQ(Control<QLineEdit>(zones, "etState2")->text(), "Нарушенное");
    EXPECT_EQ(Control<QLineEdit>(zones, "etState3")->text(), "Аварийное");

    for (const char* name : {"formCommon", "formZones", "formPartitions", "formACPs", "formCodes"}) {
        SCOPED_TRACE(name);
        ShowPage(w, name);
        ExpectShownTextsFit(w.CurrentPage());
        EXPECT_FALSE(NeedsSidewaysScroll(w.CurrentPage()));
    }
}

TEST(WindowTextsFit, WiringDiagramStaysInsideItsFrame) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    const TformIncl* acps = rig.Window().PageByName(QStringLiteral("formACPs"));
    const auto* diagram = Control<QLabel>(acps, "imFont");
    const QImage picture = diagram->pixmap().toImage();
    // The frame shows the picture from its top left corner; what lies below the frame is hidden.
    const int shownHeight = std::min(picture.height(), diagram->height());
    ASSERT_GT(shownHeight, 300);
    auto paintedIn = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(picture.pixel(x, y)) != 0;
        return count;
    };
    // Nothing runs into the picture's outer pixels, where a drawing that does not fit is cut,
    // nor into the part below the frame.
    const int w = picture.width();
    EXPECT_EQ(paintedIn(QRect(0, 0, 1, shownHeight)), 0) << "left edge";
    EXPECT_EQ(paintedIn(QRect(w - 1, 0, 1, shownHeight)), 0) << "right edge";
    EXPECT_EQ(paintedIn(QRect(0, 0, w, 1)), 0) << "top edge";
    EXPECT_EQ(paintedIn(QRect(0, shownHeight - 1, w, picture.height() - shownHeight + 1)), 0) << "below the frame";
}

TEST(WindowTextsFit, HistoryColumnsHoldTheirTexts) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    // A full page of records with five-digit numbers, alarms and restores, sent and unsent, and
    // one unreadable record.
    constexpr int pointer = 65535;
    rig.Emulator().UpdateModule([&](ModuleState& m) {
        m.historyPointer = pointer;
        for (int k = 1; k <= 32; ++k)
            m.history[static_cast<uint16_t>(pointer - k)] = MakeHistoryRecord(
                MakeContactId("BEEF", k % 2 ? '1' : '3', "130", "FF", "DDD"), k % 3 != 0, "12/03/24", "09:07:03");
        m.history[static_cast<uint16_t>(pointer - 5)] = "not a record";
    });
    TformMain& w = rig.Window();
    rig.Connect(1);
    auto* tree = qobject_cast<QTreeWidget*>(w.WindowControl(QStringLiteral("tv1")));
    tree->setCurrentItem(tree->topLevelItem(2));  // "История"
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadClick, 60s));

    const auto* page = qobject_cast<TFormHistory*>(w.PageByName(QStringLiteral("FormHistory")));
    QTableWidget* grid = page->Grid();
    ASSERT_EQ(grid->item(1, 0)->text(), "65534");
    ASSERT_EQ(grid->item(5, 1)->text(), "Ошибка");
    ASSERT_EQ(grid->item(2, 3)->text(), "Восстановление");
    ASSERT_EQ(grid->item(1, 5)->text(), "255");
    // A cell keeps a margin on each side of its text, inside the grid line at its right.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    auto cellRoom = [&](int col) { return grid->columnWidth(col) - 1 - 2 * margin; };
    for (int col = 0; col < TFormHistory::ColumnCount; ++col) {
        SCOPED_TRACE(col);
        EXPECT_GE(grid->columnWidth(col), grid->horizontalHeader()->sectionSizeHint(col));
        for (int row = 1; row < TFormHistory::RowCount; ++row) {
            const QString text = grid->item(row, col)->text();
            EXPECT_LT(grid->fontMetrics().horizontalAdvance(text), cellRoom(col))
                << "row " << row << ": " << text.toStdString();
        }
    }
    ASSERT_EQ(grid->item(1, 4)->text(), "Тревога по зоне");
    // The event column holds every text of the event table, restores included, whichever
    // event the module reports.
    ASSERT_GT(MsgFile.RowCount(), 200);
    for (int row = 0; row < MsgFile.RowCount(); ++row) {
        const QString text = MsgFile.Cell(row, 1);
        EXPECT_LT(grid->fontMetrics().horizontalAdvance(text), cellRoom(4)) << text.toStdString();
    }
    ShowPage(w, "formKbds");
    ExpectShownTextsFit(w.CurrentPage());
}

// A desktop whose style and font differ from the defaults: the style opens a drop-down list as a
// menu (Fusion) or as a plain list with a scroll bar (Windows), and the font is larger.
class DesktopLook : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        QtApp();
        oldStyle_ = QApplication::style()->name();
        oldFont_ = QApplication::font();
        QStyle* style = QStyleFactory::create(QString::fromLatin1(GetParam()));
        if (!style) GTEST_SKIP() << "no style " << GetParam();
        QApplication::setStyle(style);
        QFont large = oldFont_;
        large.setPointSizeF(oldFont_.pointSizeF() * 1.3);
        QApplication::setFont(large);
    }
    void TearDown() override {
        QApplication::setFont(oldFont_);
        QApplication::setStyle(QStyleFactory::create(oldStyle_));
    }

private:
    QString oldStyle_;
    QFont oldFont_;
};

TEST_P(DesktopLook, EventListsShowEveryItemWholeAndTheChosenOneAsTheirToolTip) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    // The design size, also where the test screen is narrower and the window started smaller.
    w.resize(DesignSize);
    QApplication::processEvents();
    ASSERT_EQ(w.size(), DesignSize);
    ShowPage(w, "formZones");
    TformIncl* zones = w.CurrentPage();
    const QString longest = QStringLiteral("455: Ошибка автоматической постановки на охрану");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        auto* box = Control<QComboBox>(zones, QStringLiteral("cbAdemco%1").arg(i));
        ASSERT_GE(box->findText(longest), 0);
        // A code the event table lacks gets an item of its own; the list widens for it too.
        QMetaObject::invokeMethod(zones, "UnlistedEventItem", Q_ARG(int, i),
                                  Q_ARG(QString, QStringLiteral("9F9 и ещё длинная приписка к коду события")));

        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }, 5s));
        // An item keeps a margin on each side of its text, within the list's viewport (a scroll
        // bar takes its room from the viewport).
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room = view->viewport()->width();
        const QFontMetrics metrics(view->font());
        for (int k = 0; k < box->count(); ++k) {
            const QString text = box->itemText(k);
            EXPECT_LT(metrics.horizontalAdvance(text) + 2 * margin, room) << text.toStdString();
        }
        box->hidePopup();

        // The closed box names its whole item in its tool tip, also when code picks the item.
        box->setCurrentIndex(box->findText(longest));
        EXPECT_EQ(box->toolTip(), longest);
        box->setCurrentIndex(16);
        EXPECT_EQ(box->toolTip(), box->currentText());
        EXPECT_FALSE(box->toolTip().isEmpty());
    }
    // Restoring the defaults selects items from code as well.
    zones->SetDefaults();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(Control<QComboBox>(zones, QStringLiteral("cbAdemco%1").arg(i))->toolTip(), "130: Тревога по зоне");
}

INSTANTIATE_TEST_SUITE_P(WindowTextsFit, DesktopLook, ::testing::Values("Fusion", "Windows"),
                         [](const auto& info) { return std::string(info.param); });
