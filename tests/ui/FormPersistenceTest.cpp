/*
 * Exercises how a page of registered controls is given defaults, loaded from and saved to an
 * in-memory INI section, cleared and searched by name. TestPage registers one control of each kind
 * with a "hint" property, then builds its name index and routes log-pane lines into `lines`, while
 * its signal handlers record notifications in `log`. Each fixture test first calls setOddValues so
 * that values a routine leaves unchanged can be told apart from hints and fallbacks. The tests
 * then call SetDefaults, LoadFromIni or LoadFormFromIni, SaveToIni or SaveFormToIni, ClearPage,
 * ResetChangeMarks, FindControl and ParseBoolText, and check control values, `log` and `lines`.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>

#include <functional>
#include <thread>

#include "QtApp.h"
#include "link/ConvertError.h"
#include "ui/FormIncl.h"
#include "ui/FormPersistence.h"
#include "ui/IniFile.h"

namespace {

// A small page with one control of each kind, registered in this order, recording the
// notifications its controls raise.
class TestPage : public TformIncl {
public:
    TestPage() : TformIncl(QStringLiteral("formTest"))
    {
        etA = edit("etA", "5");
        meB = edit("meB", "1234");
        // The mask is set before the text so "1111" is held under it; the text then differs from
        // the hint "1234", which the defaults test needs.
        meB->setInputMask(QStringLiteral("0000;_"));
        meB->setText(QStringLiteral("1111"));
        seC = AddControl(named(new QSpinBox(Content()), "seC", "42"));
        // Every value the tests give seC (42, 7, 17, 99) lies inside this 0..100 range.
        seC->setRange(0, 100);
        cbD = check("cbD", "true");
        // An empty hint is expected to make SetDefaults leave the box as it was.
        cbE = check("cbE", "");
        // All three radio buttons are children of this one group, so Qt's auto-exclusivity keeps
        // at most one of them checked by code or click.
        auto* group = new QGroupBox(Content());
        rb1 = radio(group, "rb1", "true");
        rb2 = radio(group, "rb2", "true");
        rb3 = radio(group, "rb3", "false");
        // cmF's hint differs from the item "Два" only in letter case, while cmG's hint "zzz"
        // matches no item at all.
        cmF = combo("cmF", "два", {"Один", "Два", "Три"});
        cmG = combo("cmG", "zzz", {"a", "b"});
        // The label carries a hint but is expected to be neither defaulted nor saved.
        lbH = AddControl(named(new QLabel(QStringLiteral("label"), Content()), "lbH", "other"));
        BuildNameIndex();
        // Collects the page's log-pane lines; the load cases read them to find the key named in a
        // rejected value.
        SetLogLine([this](const QString& text) { lines << text; });
        log.clear();
    }

    // Sets the object name, which serves as the INI key and the name-index entry, plus the "hint"
    // property, and returns the widget so the call can be nested inside AddControl.
    template <typename T>
    T* named(T* w, const char* name, const char* hint)
    {
        w->setObjectName(QString::fromUtf8(name));
        w->setProperty("hint", QString::fromUtf8(hint));
        return w;
    }
    // textChanged is also emitted for setText from code, so `log` shows which edits a routine
    // changed, in the order they changed.
    QLineEdit* edit(const char* name, const char* hint)
    {
        auto* e = AddControl(named(new QLineEdit(Content()), name, hint));
        QObject::connect(e, &QLineEdit::textChanged,
                         [this, e](const QString& t) { log << e->objectName() + ":" + t; });
        return e;
    }
    // toggled fires only on a real state change, so setting a box to the state it already has logs
    // nothing.
    QCheckBox* check(const char* name, const char* hint)
    {
        auto* c = AddControl(named(new QCheckBox(Content()), name, hint));
        QObject::connect(c, &QCheckBox::toggled, [this, c](bool on) {
            log << c->objectName() + (on ? ":on" : ":off");
        });
        return c;
    }
    // Only the button that becomes checked is logged; siblings unchecked through exclusivity add
    // no entry.
    QRadioButton* radio(QWidget* group, const char* name, const char* hint)
    {
        auto* r = AddControl(named(new QRadioButton(group), name, hint));
        QObject::connect(r, &QRadioButton::toggled, [this, r](bool on) {
            if (on)
                log << r->objectName() + ":checked";
        });
        return r;
    }
    // Qt emits activated only on user interaction, never on setCurrentIndex, so a list changed by
    // defaults or a load leaves no entry.
    QComboBox* combo(const char* name, const char* hint, const QStringList& items)
    {
        auto* c = AddControl(named(new QComboBox(Content()), name, hint));
        c->addItems(items);
        QObject::connect(c, &QComboBox::activated,
                         [this, c](int) { log << c->objectName() + ":activated"; });
        return c;
    }

    QLineEdit* etA;
    QLineEdit* meB;
    QSpinBox* seC;
    QCheckBox* cbD;
    QCheckBox* cbE;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QRadioButton* rb3;
    QComboBox* cmF;
    QComboBox* cmG;
    QLabel* lbH;
    QStringList log;
    QStringList lines;  // the page's lines for the log pane
};

class FormPersistenceTest : public ::testing::Test {
protected:
    // Declared before `page`, so the application exists before the page is built and outlives it,
    // since members are built in declaration order.
    WithQtApp app;

    // Non-default values everywhere.
    void setOddValues()
    {
        page.etA->setText("xx");
        page.meB->setText("9999");
        page.seC->setValue(7);
        page.cbD->setChecked(true);
        page.cbE->setChecked(true);
        SetRadioChecked(page.rb3, true);
        page.cmF->setCurrentIndex(2);
        page.cmG->setCurrentIndex(1);
        page.log.clear();
    }

    static TIniFile iniOf(const char* text)
    {
        // An empty file name keeps the file in memory; its contents come only from SetText.
        TIniFile ini(QString{});
        ini.SetText(QString::fromUtf8(text));
        return ini;
    }

    TestPage page;
};

// Worked trace: etA goes "xx"→"5" and meB "9999"→"1234", so both log. cbD is already checked, so
// it logs nothing. rb1 logs and is then unchecked when rb2 logs. The spin and the lists have no
// handler.
TEST_F(FormPersistenceTest, DefaultsFollowHintsInComponentOrder)
{
    setOddValues();
    page.SetDefaults();

    EXPECT_EQ(page.etA->text(), "5");
    EXPECT_EQ(page.meB->text(), "1234");
    EXPECT_EQ(page.seC->value(), 42);
    EXPECT_TRUE(page.cbD->isChecked());
    EXPECT_TRUE(page.cbE->isChecked());  // empty hint: left as it was
    // Two radio buttons of one group both default to true: the one visited last wins.
    EXPECT_FALSE(page.rb1->isChecked());
    EXPECT_TRUE(page.rb2->isChecked());
    EXPECT_FALSE(page.rb3->isChecked());
    EXPECT_EQ(page.cmF->currentIndex(), 1);   // hint matched without regard to letter case
    EXPECT_EQ(page.cmG->currentIndex(), -1);  // hint is no item: nothing selected
    EXPECT_EQ(page.lbH->text(), "label");

    // Changes from code notify as a user's change would; a list selection notifies nothing.
    EXPECT_EQ(page.log, (QStringList{"etA:5", "meB:1234", "rb1:checked", "rb2:checked"}));
}

// Only the [other] section exists, so its etA=1 is ignored and each control takes its kind's
// fallback. The log lists only the controls whose state actually changed.
TEST_F(FormPersistenceTest, LoadWithoutSectionGivesEachKindsFallback)
{
    setOddValues();
    TIniFile ini = iniOf("[other]\netA=1\n");
    page.LoadFromIni(ini);

    EXPECT_EQ(page.etA->text(), "5");       // edit: its hint
    EXPECT_EQ(page.meB->text(), "9999");    // masked edit: unchanged
    EXPECT_EQ(page.seC->value(), 7);        // spin edit: unchanged
    EXPECT_FALSE(page.cbD->isChecked());    // check box: unchecked
    EXPECT_FALSE(page.cbE->isChecked());
    EXPECT_FALSE(page.rb1->isChecked());    // radio buttons: their hints, last wins
    EXPECT_TRUE(page.rb2->isChecked());
    EXPECT_FALSE(page.rb3->isChecked());
    EXPECT_EQ(page.cmF->currentIndex(), 0); // drop-down list: item 0
    EXPECT_EQ(page.cmG->currentIndex(), 0);
    EXPECT_EQ(page.log, (QStringList{"etA:5", "cbD:off", "cbE:off", "rb1:checked", "rb2:checked"}));
}

// `name` becomes the generated test name, `section` is the INI text to load, and `expect` checks
// the page afterwards.
struct LoadCase {
    const char* name;
    const char* section;
    std::function<void(TestPage&)> expect;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormLoadTest : public FormPersistenceTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FormLoadTest, StoredValue)
{
    // Odd values come first, so an expected value of 7 for seC means "unchanged" rather than the
    // hint 42.
    setOddValues();
    TIniFile ini = iniOf(GetParam().section);
    LoadFormFromIni(ini, page);
    GetParam().expect(page);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormLoadTest,
    ::testing::Values(
        LoadCase{"EditEmptyValueLoadsEmpty", "[formTest]\netA=\n",
                 [](TestPage& p) { EXPECT_EQ(p.etA->text(), ""); }},
        LoadCase{"EditValue", "[formTest]\netA= 77 \n",
                 [](TestPage& p) { EXPECT_EQ(p.etA->text(), "77"); }},
        LoadCase{"MaskedEditValue", "[formTest]\nmeB=0042\n",
                 [](TestPage& p) { EXPECT_EQ(p.meB->text(), "0042"); }},
        // A value the mask would cut or change is not loaded: the field keeps its text.
        LoadCase{"MaskedEditValueItCannotHoldKeepsItsText", "[formTest]\nmeB=12345\n",
                 [](TestPage& p) { EXPECT_EQ(p.meB->text(), "9999"); }},
        LoadCase{"SpinEmptyUnchanged", "[formTest]\nseC=\n",
                 [](TestPage& p) { EXPECT_EQ(p.seC->value(), 7); }},
        LoadCase{"SpinValue", "[formTest]\nseC=17\n",
                 [](TestPage& p) { EXPECT_EQ(p.seC->value(), 17); }},
        LoadCase{"SpinNoNumberUnchanged", "[formTest]\nseC=abc\n",
                 [](TestPage& p) { EXPECT_EQ(p.seC->value(), 7); }},
        // A check box's or a list's stored value that is no integer is no state it was saved
        // in: the control keeps its own, and the log line names the key.
        LoadCase{"CheckTrueTextIsNoIntegerAndKeepsItsState", "[formTest]\ncbD=true\ncbE=\n",
                 [](TestPage& p) {
                     // Neither "true" nor an empty value is an integer, so both boxes keep the
                     // checked state from setOddValues.
                     EXPECT_TRUE(p.cbD->isChecked());
                     EXPECT_TRUE(p.cbE->isChecked());
                     // One line is expected for each rejected key, in file order.
                     ASSERT_EQ(p.lines.size(), 2) << p.lines.join(u'\n').toStdString();
                     // The « » quotes show the raw stored text, which is why the empty value
                     // appears as «».
                     EXPECT_TRUE(p.lines[0].contains(QStringLiteral("cbD = «true»"))) << p.lines[0].toStdString();
                     EXPECT_TRUE(p.lines[1].contains(QStringLiteral("cbE = «»"))) << p.lines[1].toStdString();
                 }},
        LoadCase{"CheckTwoIsChecked", "[formTest]\ncbD=2\n",
                 [](TestPage& p) { EXPECT_TRUE(p.cbD->isChecked()); }},
        LoadCase{"CheckHexIsChecked", "[formTest]\ncbD=0x1\n",
                 [](TestPage& p) { EXPECT_TRUE(p.cbD->isChecked()); }},
        LoadCase{"RadioStoredOneWins", "[formTest]\nrb3=1\n",
                 [](TestPage& p) {
                     // The section names only rb3. rb2 staying unchecked shows that its missing
                     // key did not apply rb2's "true" hint.
                     EXPECT_TRUE(p.rb3->isChecked());
                     EXPECT_FALSE(p.rb2->isChecked());
                 }},
        // A radio button's stored value that is no integer is no choice it was saved in: its
        // whole group keeps its choice, whatever the file says of the other buttons, and the log
        // line names the key.
        LoadCase{"RadioTrueTextIsNoIntegerAndKeepsItsGroup", "[formTest]\nrb1=1\nrb3=true\n",
                 [](TestPage& p) {
                     // rb1=1 is a valid integer, yet it is not applied because the rejected rb3
                     // value makes the whole group keep rb3, which setOddValues checked.
                     EXPECT_TRUE(p.rb3->isChecked());
                     EXPECT_FALSE(p.rb1->isChecked());
                     EXPECT_FALSE(p.rb2->isChecked());
                     // Only the rejected key is reported; rb1's valid value produces no line.
                     ASSERT_EQ(p.lines.size(), 1) << p.lines.join(u'\n').toStdString();
                     EXPECT_TRUE(p.lines[0].contains(QStringLiteral("rb3 = «true»"))) << p.lines[0].toStdString();
                 }},
        LoadCase{"AllRadiosStoredUncheckedLeaveNone", "[formTest]\nrb1=0\nrb2=0\nrb3=0\n",
                 [](TestPage& p) {
                     // With every stored value 0 the group is expected to end with none checked, a
                     // state a click alone cannot reach.
                     EXPECT_FALSE(p.rb1->isChecked());
                     EXPECT_FALSE(p.rb2->isChecked());
                     EXPECT_FALSE(p.rb3->isChecked());
                 }},
        LoadCase{"ComboMinusOneSelectsNothing", "[formTest]\ncmF=-1\n",
                 [](TestPage& p) { EXPECT_EQ(p.cmF->currentIndex(), -1); }},
        // An item number the list does not have is not loaded: the list keeps its item.
        LoadCase{"ComboOutOfRangeKeepsItsItem", "[formTest]\ncmF=99\n",
                 [](TestPage& p) { EXPECT_EQ(p.cmF->currentIndex(), 2); }},
        LoadCase{"ComboBelowMinusOneKeepsItsItem", "[formTest]\ncmF=-2\n",
                 [](TestPage& p) { EXPECT_EQ(p.cmF->currentIndex(), 2); }},
        LoadCase{"ComboValue", "[formTest]\ncmF=$2\n",
                 [](TestPage& p) { EXPECT_EQ(p.cmF->currentIndex(), 2); }},
        LoadCase{"ComboNoIntegerKeepsItsItem", "[formTest]\ncmF=x\ncmG=2147483648\n",
                 [](TestPage& p) {
                     // cmF=x is no integer. cmG=2147483648 is one more than the largest 32-bit
                     // int, so it is rejected too, and cmG keeps index 1.
                     EXPECT_EQ(p.cmF->currentIndex(), 2);
                     EXPECT_EQ(p.cmG->currentIndex(), 1);
                     ASSERT_EQ(p.lines.size(), 2) << p.lines.join(u'\n').toStdString();
                     EXPECT_TRUE(p.lines[0].contains(QStringLiteral("cmF = «x»"))) << p.lines[0].toStdString();
                     EXPECT_TRUE(p.lines[1].contains(QStringLiteral("cmG = «2147483648»"))) << p.lines[1].toStdString();
                 }},
        LoadCase{"NamesIgnoreLetterCase", "[FORMTEST]\nETA=9\nCBD=1\nCMF=1\n",
                 [](TestPage& p) {
                     // Section and key names are matched without regard to letter case: FORMTEST
                     // finds formTest, and ETA finds etA.
                     EXPECT_EQ(p.etA->text(), "9");
                     EXPECT_TRUE(p.cbD->isChecked());
                     EXPECT_EQ(p.cmF->currentIndex(), 1);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Saving keeps the foreign key first and appends the controls in registration order, skipping the
// label. Checks and radios are written as 1 or 0, and an empty list as -1. The reload restores
// every value, including the inner space in "ab c".
TEST_F(FormPersistenceTest, SaveWritesEachKindsFormAndLoadRestoresIt)
{
    page.etA->setText("ab c");
    page.meB->setText("0815");
    page.seC->setValue(99);
    page.cbD->setChecked(true);
    page.cbE->setChecked(false);
    SetRadioChecked(page.rb3, true);
    page.cmF->setCurrentIndex(2);
    page.cmG->setCurrentIndex(-1);
    page.lbH->setText("not stored");

    TIniFile ini(QString{});
    ini.SetText("[formTest]\nforeign=keep\n");
    page.SaveToIni(ini);
    EXPECT_EQ(ini.ToText(), QStringLiteral("[formTest]\nforeign=keep\netA=ab c\nmeB=0815\nseC=99\n"
                                           "cbD=1\ncbE=0\nrb1=0\nrb2=0\nrb3=1\ncmF=2\ncmG=-1\n\n"));

    // Defaults are applied before the reload, so each loaded value must overwrite a default, for
    // example seC going from 42 to 99.
    setOddValues();
    page.SetDefaults();
    TIniFile reread(QString{});
    reread.SetText(ini.ToText());
    page.LoadFromIni(reread);
    EXPECT_EQ(page.etA->text(), "ab c");
    EXPECT_EQ(page.meB->text(), "0815");
    EXPECT_EQ(page.seC->value(), 99);
    EXPECT_TRUE(page.cbD->isChecked());
    EXPECT_FALSE(page.cbE->isChecked());
    EXPECT_FALSE(page.rb1->isChecked());
    EXPECT_FALSE(page.rb2->isChecked());
    EXPECT_TRUE(page.rb3->isChecked());
    EXPECT_EQ(page.cmF->currentIndex(), 2);
    EXPECT_EQ(page.cmG->currentIndex(), -1);
}

TEST_F(FormPersistenceTest, ClearAndResetRemoveMarksClearOnlyEditsAndChecks)
{
    // A bold font stands in here for a control's change mark.
    auto mark = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    };
    // Runs one routine from the same marked, odd-valued state and checks it; `clears` selects
    // whether etA and cbD must end up emptied.
    auto run = [&](const std::function<void()>& routine, bool clears) {
        setOddValues();
        for (QWidget* w : page.Controls())
            mark(w);
        // "!" captions on a check box and a radio button are expected to be removed as marks,
        // while the ordinary caption "Сирена" must survive.
        page.cbD->setText("!");
        page.rb3->setText("!");
        page.cbE->setText("Сирена");
        routine();
        EXPECT_EQ(page.etA->text(), clears ? "" : "xx");
        EXPECT_EQ(page.cbD->isChecked(), !clears);
        EXPECT_EQ(page.meB->text(), "9999");
        EXPECT_EQ(page.seC->value(), 7);
        EXPECT_TRUE(page.rb3->isChecked());
        EXPECT_EQ(page.cmF->currentIndex(), 2);
        EXPECT_EQ(page.cbD->text(), "");
        EXPECT_EQ(page.rb3->text(), "");
        EXPECT_EQ(page.cbE->text(), "Сирена");
        for (QWidget* w : {static_cast<QWidget*>(page.etA), static_cast<QWidget*>(page.seC),
                           static_cast<QWidget*>(page.cbD), static_cast<QWidget*>(page.rb1)})
            EXPECT_FALSE(w->font().bold()) << w->objectName().toStdString();
        // Masked edits and lists carry no marks of their own: untouched.
        EXPECT_TRUE(page.meB->font().bold());
        EXPECT_TRUE(page.cmF->font().bold());
    };
    // ClearPage must also empty the plain edit and uncheck the check box; ResetChangeMarks only
    // removes marks.
    run([&] { page.ClearPage(); }, true);
    run([&] { page.ResetChangeMarks(); }, false);
}

// Loading stops at the first control whose hint fails to convert, throwing EConvertError, whereas
// SetDefaults skips that control and continues.
TEST_F(FormPersistenceTest, RadioHintThatIsNoBooleanStopsTheLoadButNotTheDefaults)
{
    setOddValues();
    page.rb2->setProperty("hint", "yes");
    TIniFile ini = iniOf("[formTest]\netA=loaded\ncmF=1\nrb2=1\n");
    EXPECT_THROW(LoadFormFromIni(ini, page), EConvertError);
    EXPECT_EQ(page.etA->text(), "loaded");    // before the failing control: loaded
    // cbD has no key and comes before rb2, so its unchecked fallback was already applied when the
    // load stopped.
    EXPECT_FALSE(page.cbD->isChecked());
    EXPECT_EQ(page.cmF->currentIndex(), 2);    // after it: untouched

    setOddValues();
    page.SetDefaults();
    // rb2 is skipped, so rb1's "true" hint is the last one applied to the group, and rb3 is
    // unchecked through exclusivity.
    EXPECT_TRUE(page.rb1->isChecked());        // rb2 keeps its state, rb1's default stands
    EXPECT_FALSE(page.rb3->isChecked());
    EXPECT_EQ(page.cmF->currentIndex(), 1);    // the routine went on past it
}

TEST_F(FormPersistenceTest, BooleanHintTexts)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // Accepted texts are "true" and "false" in any case, and integers where any nonzero value,
    // such as -3, counts as true. An empty text, "yes" and "1.5" are rejected.
    for (const Case& c : std::vector<Case>{{"true", true, true}, {"FALSE", true, false},
                                           {"True", true, true}, {"0", true, false},
                                           {"-3", true, true}, {"", false, false},
                                           {"yes", false, false}, {"1.5", false, false}}) {
        // Starts from the opposite of the expected value, so a passing case proves that
        // ParseBoolText wrote its result.
        bool value = !c.value;
        EXPECT_EQ(ParseBoolText(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// When the stored text equals the current text, the load is expected to raise no textChanged.
TEST_F(FormPersistenceTest, SameTextNotifiesNothing)
{
    page.etA->setText("5");
    page.log.clear();
    TIniFile ini = iniOf("[formTest]\netA=5\n");
    LoadFormFromIni(ini, page);
    EXPECT_FALSE(page.log.contains("etA:5"));
}

// Besides the registered controls, the index also finds the page's ScrollBox1, and an unknown name
// yields nullptr.
TEST_F(FormPersistenceTest, NameIndexIgnoresCaseAndServesOtherThreads)
{
    EXPECT_EQ(page.FindControl("ETA"), page.etA);
    EXPECT_EQ(page.FindControl("lbh"), page.lbH);
    EXPECT_EQ(page.FindControl("ScrollBox1"), static_cast<QObject*>(page.ScrollBox1()));
    EXPECT_EQ(page.FindControl("nothing"), nullptr);

    QObject* found[4] = {};
    std::thread worker([&] {
        found[0] = page.FindControl("cmf");
        found[1] = page.FindControl("RB2");
        found[2] = page.FindControl("meb");
        found[3] = page.FindControl("none");
    });
    // Joining before the checks makes the worker's writes to `found` visible to this thread.
    worker.join();
    EXPECT_EQ(found[0], page.cmF);
    EXPECT_EQ(found[1], page.rb2);
    EXPECT_EQ(found[2], page.meB);
    EXPECT_EQ(found[3], nullptr);
}

// A control with the "protectedKey" property is saved with the "sb1:" prefix, and its plain text
// must appear nowhere in the file; loading that entry restores "4321".
TEST_F(FormPersistenceTest, ProtectedKeyIsNeverStoredInClear)
{
    TempConfigHome home;
    page.meB->setProperty("protectedKey", true);
    page.meB->setText("4321");
    TIniFile ini(QString{});
    SaveFormToIni(ini, page);
    const QString stored = ini.ReadString("formTest", "meB", {});
    EXPECT_TRUE(stored.startsWith("sb1:")) << stored.toStdString();
    EXPECT_FALSE(ini.ToText().contains("4321"));

    page.meB->setText("0000");
    LoadFormFromIni(ini, page);
    EXPECT_EQ(page.meB->text(), "4321");

    // A plain four-digit value is taken as it stands; one that does not unprotect is absent.
    LoadFormFromIni(iniOf("[formTest]\nmeB=1357\n"), page);
    EXPECT_EQ(page.meB->text(), "1357");
    LoadFormFromIni(iniOf("[formTest]\nmeB=sb1:AAAA\n"), page);
    EXPECT_EQ(page.meB->text(), "1357");
}

}  // namespace
