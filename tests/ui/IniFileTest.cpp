#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "guisupport/FileNames.h"
#include "ui/IniFile.h"
#include "ui/ReplaceFile.h"

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    bool present;
    const char* value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ParsesTheTextFormat)
{
    const ReadCase& c = GetParam();
    TIniFile ini(QString{});
    ini.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(ini.ValueExists(c.section, c.key), c.present);
    EXPECT_EQ(ini.ReadString(c.section, c.key, QStringLiteral("<def>")),
              QString::fromUtf8(c.present ? c.value : "<def>"));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[A]\nk=v\n", "A", "k", true, "v"},
        ReadCase{"BlanksDoNotCount", "  [ A ]  \n  k  =  v w  \n", "A", "k", true, "v w"},
        ReadCase{"NamesIgnoreCase", "[formCommon]\netObjN=0001\n", "FORMCOMMON", "ETOBJN", true, "0001"},
        ReadCase{"CyrillicNamesIgnoreCase", "[Раздел]\nКлюч=1\n", "РАЗДЕЛ", "ключ", true, "1"},
        ReadCase{"EmptyValueIsPresent", "[A]\nk=\n", "A", "k", true, ""},
        ReadCase{"ValueMayHoldEquals", "[A]\nk=a=b\n", "A", "k", true, "a=b"},
        ReadCase{"CommentSkipped", "[A]\n;k=v\n", "A", "k", false, ""},
        ReadCase{"KeyBeforeAnySectionDropped", "k=v\n[A]\n", "A", "k", false, ""},
        ReadCase{"LineWithoutEqualsSkipped", "[A]\nnoequals\nk=1\n", "A", "k", true, "1"},
        ReadCase{"CrLfLines", "[A]\r\nk=v\r\n\r\n", "A", "k", true, "v"},
        // Lines ended by CR alone, or by all three kinds in one file.
        ReadCase{"CrLines", "[A]\rj=1\r\r[B]\rk=v\r", "B", "k", true, "v"},
        ReadCase{"MixedLineEnds", "[A]\r\nj=1\n[B]\rm=2\r\n[C]\nk=v\rz=3", "C", "z", true, "3"},
        ReadCase{"KeyOfOtherSection", "[A]\nk=1\n[B]\nm=2\n", "A", "m", false, ""},
        ReadCase{"RepeatedSectionMerges", "[A]\nk=1\n[B]\n[a]\nm=2\n", "A", "m", true, "2"},
        ReadCase{"FirstOfRepeatedKeysCounts", "[A]\nk=1\nk=2\n", "A", "k", true, "1"},
        ReadCase{"MissingSection", "[A]\nk=1\n", "B", "k", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(IniFileTest, IntegersAreDecimalOrMarkedHexadecimal)
{
    const std::vector<IntCase> cases{
        {"12", true, 12},       {"-1", true, -1},      {"0x1F", true, 31},  {"0X1f", true, 31},
        {"$ff", true, 255},     {"", false, 0},        {"abc", false, 0},   {"1.5", false, 0},
        {"0x", false, 0},       {"$", false, 0},       {"true", false, 0},  {"99999999999", false, 0},
        {"12abc", false, 0},    {"007", true, 7}};
    for (const IntCase& c : cases) {
        int value = -12345;
        EXPECT_EQ(TIniFile::ParseInteger(QString::fromUtf8(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    TIniFile ini(QString{});
    ini.SetText(QStringLiteral("[S]\ntwo=2\nzero=0\nword=true\nempty=\n"));
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));   // no integer: the default
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
    EXPECT_EQ(ini.ReadInteger("S", "empty", 42), 42);
    EXPECT_EQ(ini.ReadInteger("S", "absent", 7), 7);
}

TEST(IniFileTest, WritingReplacesInPlaceAppendsAndKeepsEverythingElse)
{
    TIniFile ini(QString{});
    ini.SetText(QStringLiteral("; comment\n[A]\nx=1\ny=2\n[B]\nz=3\n"));
    ini.WriteString("a", "Y", "9");       // replaced where it stands, stored name kept
    ini.WriteString("A", "new", "n");     // appended at the end of its section
    ini.WriteInteger("C", "c", -1);       // a new section at the end
    ini.WriteBool("C", "flag", true);
    ini.WriteString("C", "multi", "a\nb\r\n[X]");  // cannot break the line structure
    EXPECT_EQ(ini.ToText(),
              QStringLiteral("[A]\nx=1\ny=9\nnew=n\n\n[B]\nz=3\n\n[C]\nc=-1\nflag=1\nmulti=a b  [X]\n\n"));
    EXPECT_EQ(ini.Sections(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ini.Keys("c"), (QStringList{"c", "flag", "multi"}));

    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ToText(),
              QStringLiteral("[A]\ny=9\nnew=n\n\n[C]\nc=-1\nflag=1\nmulti=a b  [X]\n\n"));
}

TEST(IniFileTest, RepeatedSectionsAndKeysKeepTheFirstAndMergeInOrder)
{
    // A repeated section adds its keys to the first one with that name; a repeated key keeps
    // its first value; names keep their first spelling; writes and deletes find that entry.
    TIniFile ini(QString{});
    ini.SetText(QStringLiteral("[Pages]\nb=1\nA=2\nb=3\n[Other]\nx=1\n[PAGES]\na=4\nc=5\nB=6\n[pages]\nd=7\n"));
    EXPECT_EQ(ini.Sections(), (QStringList{"Pages", "Other"}));
    EXPECT_EQ(ini.Keys("pages"), (QStringList{"b", "A", "c", "d"}));
    EXPECT_EQ(ini.ReadString("PAGES", "B", {}), "1");
    EXPECT_EQ(ini.ReadString("Pages", "a", {}), "2");
    EXPECT_EQ(ini.ToText(), QStringLiteral("[Pages]\nb=1\nA=2\nc=5\nd=7\n\n[Other]\nx=1\n\n"));

    ini.WriteString("PaGeS", "C", "50");
    ini.WriteString("pages", "e", "8");
    ini.DeleteKey("pages", "A");
    ini.WriteString("Pages", "a", "20");  // deleted above: appended again with this spelling
    EXPECT_EQ(ini.ToText(), QStringLiteral("[Pages]\nb=1\nc=50\nd=7\ne=8\na=20\n\n[Other]\nx=1\n\n"));
    EXPECT_EQ(ini.ReadString("pages", "E", {}), "8");
    EXPECT_EQ(ini.ReadString("pages", "D", {}), "7");

    ini.EraseSection("PAGES");
    EXPECT_FALSE(ini.SectionExists("Pages"));
    EXPECT_EQ(ini.ReadString("other", "X", {}), "1");
    ini.WriteString("pages", "z", "1");  // a section of that name starts afresh at the end
    EXPECT_EQ(ini.ToText(), QStringLiteral("[Other]\nx=1\n\n[pages]\nz=1\n\n"));
}

TEST(IniFileTest, NamesAndValuesReadOutliveTheFileAndItsText)
{
    QString value;
    QStringList keys;
    QStringList sections;
    {
        QString text = QStringLiteral("[Section]\nkey=value\n");
        TIniFile ini(QString{});
        ini.SetText(text);
        text.fill(u'x');  // the caller's text changes after reading
        TIniFile copy = ini;
        ini.SetText(QStringLiteral("[Other]\n"));  // the original reads another text
        value = copy.ReadString("section", "KEY", {});
        keys = copy.Keys("Section");
        sections = copy.Sections();
    }
    EXPECT_EQ(value, "value");
    EXPECT_EQ(keys, QStringList{"key"});
    EXPECT_EQ(sections, QStringList{"Section"});
}

// The processor time of this thread, in seconds: unlike the time on the clock, it does not grow
// while other work on a busy machine keeps the thread waiting.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor seconds to read and write `count` keys in one section and in as many one-key
// sections: the texts set, every key looked up in another letter case and written, the texts
// made again and compared, the files let go.
double SecondsForKeys(int count)
{
    const auto name = [](int i) { return QStringLiteral("Key") + QString::number(i, 36); };
    QString oneSection = QStringLiteral("[Big]\n");
    QString manySections;
    QString oneWritten = oneSection;
    QString manyWritten;
    for (int i = 0; i < count; ++i) {
        oneSection += name(i) + u'=' + QString::number(i) + u'\n';
        manySections += u'[' + name(i) + QStringLiteral("]\nk=") + QString::number(i) + u'\n';
        oneWritten += name(i) + QStringLiteral("=w\n");
        manyWritten += u'[' + name(i) + QStringLiteral("]\nk=w\n\n");
    }
    oneWritten += u'\n';

    const double start = ThreadSeconds();
    {
        TIniFile one(QString{});
        one.SetText(oneSection);
        TIniFile many(QString{});
        many.SetText(manySections);
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
            const QString value = QString::number(i);
            wrong += one.ReadString("big", name(i).toUpper(), {}) != value;
            wrong += many.ReadString(name(i).toLower(), "K", {}) != value;
        }
        EXPECT_EQ(wrong, 0);
        for (int i = 0; i < count; ++i) {
            one.WriteString("BIG", name(i), QStringLiteral("w"));
            many.WriteString(name(i), "k", QStringLiteral("w"));
        }
        EXPECT_TRUE(one.ToText() == oneWritten);
        EXPECT_TRUE(many.ToText() == manyWritten);
    }
    return ThreadSeconds() - start;
}

// Thirty-two times the keys take thirty-two times as long, up to about four times that because
// a larger file is slower to reach in memory; a lookup that scans the keys or the sections makes
// it six hundred to a thousand times. Each size counts the least processor time of three runs,
// taken in turn, so that neither a busy machine nor a sanitizer build decides. (How fast a file
// of real size loads and saves is measured in bench/.)
TEST(IniFileTest, ManyKeysReadAndWriteInLinearTime)
{
    constexpr int kKeys = 500;
    constexpr int kFactor = 32;
    double small = std::numeric_limits<double>::infinity();
    double large = small;
    for (int run = 0; run < 3; ++run) {
        small = std::min(small, SecondsForKeys(kKeys));
        large = std::min(large, SecondsForKeys(kFactor * kKeys));
    }
    EXPECT_LT(large / small, 300.0) << kKeys << " keys: " << small << " s, " << kFactor * kKeys << " keys: " << large << " s";
}

class IniFileDiskTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(IniFileDiskTest, MissingFileIsEmptyAndWriteCreatesIt)
{
    const QString file = path("current.ini");
    TIniFile ini(file);
    EXPECT_TRUE(ini.Sections().isEmpty());
    ini.WriteString("Connect", "ComPort", "/dev/ttyUSB0");
    ini.WriteString("formCommon", "lbText", "Общие");
    ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorString().toStdString();
    EXPECT_EQ(readFile(file),
              QStringLiteral("[Connect]\nComPort=/dev/ttyUSB0\n\n[formCommon]\nlbText=Общие\n\n").toUtf8());

    TIniFile again(file);
    EXPECT_EQ(again.ReadString("CONNECT", "comport", {}), "/dev/ttyUSB0");
    EXPECT_EQ(again.ReadString("formCommon", "lbText", {}), "Общие");
}

TEST_F(IniFileDiskTest, SavingIntoAnExistingFileKeepsItsOtherSections)
{
    const QString file = path("settings.ini");
    writeFile(file, "[KBDNUMS]\nCount=2\n\n[Mine]\nkeep=yes\n");
    TIniFile ini(file);
    ini.WriteString("formCodes", "etCode1", "1234");
    ini.WriteString("kbdnums", "count", "3");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readFile(file), QByteArray("[KBDNUMS]\nCount=3\n\n[Mine]\nkeep=yes\n\n[formCodes]\netCode1=1234\n\n"));
}

TEST_F(IniFileDiskTest, OlderWindows1251FileIsRead)
{
    const QString file = path("old.ini");
    QStringEncoder cp1251("windows-1251");
    ASSERT_TRUE(cp1251.isValid());
    writeFile(file, QByteArray("[A]\r\nk=") + QByteArray(cp1251.encode(QStringLiteral("Привет"))) + "\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "k", {}), QStringLiteral("Привет"));
}

// A file that is no ini text loads without sections; one that is not even text is also not
// read whole, so that a save does not replace what it holds.
TEST_F(IniFileDiskTest, CorruptOrBinaryFileLoadsWithoutSections)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool readWhole;
    };
    QByteArray binary;
    for (int i = 0; i < 2048; ++i)
        binary.append(char((i * 37 + 11) & 0xff));
    QStringEncoder utf32(QStringEncoder::Utf32BE, QStringEncoder::Flag::WriteBom);
    const std::vector<Case> cases{
        {"binary", binary, false},
        {"text with a NUL", QByteArray("[formCommon]\netObjN=0001\n\0\x01\x02", 28), false},
        {"UTF-32 with a byte-order mark", utf32.encode(QStringLiteral("[formCommon]\netObjN=0001\n")), false},
        {"no ini text", QByteArray("this is just some text\nwith lines = but no section\n"), true},
        {"directory", {}, false},
    };
    for (const Case& c : cases) {
        QString file = path(c.name);
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QDir().mkpath(file));
        else
            writeFile(file, c.bytes);
        TIniFile ini(file);
        EXPECT_TRUE(ini.Sections().isEmpty()) << c.name;
        EXPECT_FALSE(ini.ValueExists("formCommon", "etObjN")) << c.name;
        EXPECT_EQ(ini.ReadWhole(), c.readWhole) << c.name;
        EXPECT_EQ(ini.ReadError().isEmpty(), c.readWhole) << c.name;
    }
    // A missing file and one with a UTF-8 byte-order mark are read whole.
    EXPECT_TRUE(TIniFile(path("missing.ini")).ReadWhole());
    writeFile(path("bom.ini"), "\xEF\xBB\xBF[formCommon]\netObjN=0001\n");
    const TIniFile bom(path("bom.ini"));
    EXPECT_TRUE(bom.ReadWhole());
    EXPECT_EQ(bom.ReadString("formCommon", "etObjN", {}), "0001");
}

// A file whose lines end in CR alone (as older Mac editors write them) is read, so a save over
// it keeps the sections the user put there.
TEST_F(IniFileDiskTest, CrLineEndsAreReadAndASaveKeepsTheSections)
{
    const QString file = path("settings.ini");
    writeFile(file, "[Mine]\rkeep=yes\r\r[formCommon]\retObjN=0001\r");
    TIniFile ini(file);
    EXPECT_EQ(ini.Sections(), (QStringList{"Mine", "formCommon"}));
    EXPECT_EQ(ini.ReadString("formCommon", "etObjN", {}), "0001");
    ini.WriteString("formCommon", "etObjN", "0042");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readFile(file), QByteArray("[Mine]\nkeep=yes\n\n[formCommon]\netObjN=0042\n\n"));
}

// A file the program did not read whole is never replaced by what it holds in its place.
TEST_F(IniFileDiskTest, FileNotReadWholeIsNeverWritten)
{
    const QString file = path("user.ini");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = utf16.encode(QStringLiteral("[Mine]\r\nkeep=yes\r\n"));
    writeFile(file, bytes);
    TIniFile ini(file);
    ASSERT_FALSE(ini.ReadWhole());
    ini.WriteString("formCommon", "etObjN", "0042");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(ini.ErrorString().contains(ini.ReadError())) << ini.ErrorString().toStdString();
    EXPECT_TRUE(readFile(file) == bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user.ini"});
}

// A named pipe is not opened, so nothing waits for a writer, and not replaced: the program reads
// only regular files.
TEST_F(IniFileDiskTest, NamedPipeIsRefusedWithoutWaiting)
{
    const QString file = path("pipe.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] {
        TIniFile ini(file);
        return std::make_pair(ini.ReadWhole(), ini.ReadError());
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A reader waits for a writer: give it one so that the test ends.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        reading.wait();
        FAIL() << "opening the pipe waited for a writer";
    }
    const auto [whole, why] = reading.get();
    EXPECT_FALSE(whole);
    EXPECT_TRUE(why.contains(QStringLiteral("именованный канал"))) << why.toStdString();
    TIniFile ini(file);
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFileDiskTest, WriteIntoMissingFolderFails)
{
    const QString notAFolder = path("plain-file");
    writeFile(notAFolder, "x");
    TIniFile ini(notAFolder + "/current.ini");
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    // The reason is the user's to read: in Russian, naming what is in the way.
    EXPECT_TRUE(ini.ErrorString().startsWith(QStringLiteral("папка "))) << ini.ErrorString().toStdString();
    EXPECT_TRUE(ini.ErrorString().endsWith(QStringLiteral(" не существует"))) << ini.ErrorString().toStdString();
    EXPECT_EQ(readFile(notAFolder), QByteArray("x"));
}

TEST_F(IniFileDiskTest, FailedWriteKeepsTheOldFile)
{
    const QString file = path("current.ini");
    const QByteArray old("[Old]\nk=1\n\n");
    writeFile(file, old);
    TIniFile ini(file);
    ini.WriteString("Big", "value", QString(64 * 1024, u'x'));

    // Provoke a real write failure, also as root: limit the size of files this process may
    // write, so the new content cannot be written out completely.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = ini.UpdateFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // A Russian reason, not the platform's English text.
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_FALSE(ini.ErrorString().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << ini.ErrorString().toStdString();
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"current.ini"});

    // Without the limit the same content is written.
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(file);
    EXPECT_EQ(again.ReadString("big", "VALUE", {}).size(), 64 * 1024);
    EXPECT_EQ(again.ReadString("Old", "k", {}), "1");
}

// A program killed in the middle of a save: the old file stays whole, and what the save left
// beside it is found by RemoveInterruptedWrites (and only that: a user's copy stays, and so does
// what a save of another file left), also when files of the program's and the user's lie there
// for other files too. The same holds for names of the file system's full length, whose
// temporary files cannot simply add to the name, also when the other file's name begins alike,
// and for a link: its file is written, so the clean-up looks beside that file.
TEST_F(IniFileDiskTest, WriteKilledMidwayLeavesATemporaryThatStartUpRemoves)
{
    const QString latin = NameOfBytes(255, u's');
    const QString cyrillic = NameOfBytes(242, u'я');
    struct Case {
        const char* name;
        QString file;
        QString other;  // another file of the folder, whose save is cut short too
        bool link;      // `file` is reached through a link "current.ini" in another folder
    };
    const Case cases[] = {
        {"current.ini", "current.ini", "windows.ini", false},
        {"255 bytes", latin, latin.left(latin.size() - 5) + "t.ini", false},
        {"Cyrillic, 242 bytes", cyrillic, cyrillic.left(cyrillic.size() - 5) + "ю.ini", false},
        {"a link to a file of 255 bytes", latin, "current.ini", true},
    };
    const QByteArray old("[Old]\nk=1\n\n");
    const QStringList users{"current.ini.backup", "current.ini.before", "current.ini.AbCdEf", "settings.ini.torvix-tmp-AbCdEf"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QTemporaryDir linkFolder;
        const QString file = folder.filePath(c.file);
        const QString other = folder.filePath(c.other);
        QString written = file;
        if (c.link) {
            written = linkFolder.filePath("current.ini");
            ASSERT_TRUE(QFile::link(file, written));
        }
        for (const QString& name : QStringList{file, other})
            writeFile(name, old);
        for (const QString& name : users)
            writeFile(folder.filePath(name), "mine");
        QStringList kept = users;
        kept << c.file << c.other;
        kept.sort();

        ASSERT_TRUE(KillWriteMidway(written));
        ASSERT_TRUE(KillWriteMidway(other));
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(readFile(other), old);
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : kept)
            left.removeOne(name);
        ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();

        EXPECT_EQ(RemoveInterruptedWrites(written), 1);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), kept.size() + 1);
        EXPECT_EQ(RemoveInterruptedWrites(other), 1);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(readFile(other), old);
    }
}

// Any name the file system takes saves, also over a file already there: a name of up to 255
// bytes, counted in UTF-8 (a Cyrillic letter takes two). The save leaves nothing beside the
// file. A longer name is refused with its length as the reason, and nothing is written.
TEST_F(IniFileDiskTest, AnyNameTheFileSystemTakesSaves)
{
    struct Case {
        qsizetype bytes;
        QChar letter;
    };
    const Case cases[] = {{238, u'a'}, {241, u'a'}, {241, u'я'}, {242, u'a'}, {242, u'я'},
                          {244, u'a'}, {244, u'я'}, {255, u'a'}, {255, u'я'}};
    for (const Case& c : cases) {
        const QString name = NameOfBytes(c.bytes, c.letter);
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(QFile::encodeName(name).size(), c.bytes);
        QTemporaryDir folder;
        const QString file = folder.filePath(name);
        TIniFile created(file);
        created.WriteString("formCommon", "etObjN", "0042");
        ASSERT_TRUE(created.UpdateFile()) << created.ErrorString().toStdString();

        // Over the file now there, which loads: its own sections stay.
        TIniFile loaded(file);
        ASSERT_TRUE(loaded.ReadWhole());
        EXPECT_EQ(loaded.ReadString("formCommon", "etObjN", {}), "0042");
        loaded.WriteString("formCodes", "etCode1", "1234");
        ASSERT_TRUE(loaded.UpdateFile()) << loaded.ErrorString().toStdString();
        EXPECT_EQ(readFile(file), QByteArray("[formCommon]\netObjN=0042\n\n[formCodes]\netCode1=1234\n\n"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    const QString tooLong = dir.filePath(NameOfBytes(256, u'я'));
    QString why;
    EXPECT_FALSE(ReplaceFileContent(tooLong, "[formCommon]\netObjN=0042\n", why));
    EXPECT_TRUE(why.contains("256")) << why.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The new file takes the old one's permissions; a file written for the first time those that
// new files get.
TEST_F(IniFileDiskTest, WriteKeepsTheFilesPermissions)
{
    const QString file = path("current.ini");
    TIniFile ini(file);
    ini.WriteString("A", "k", "v");
    ASSERT_TRUE(ini.UpdateFile());
    const mode_t mask = umask(0);
    umask(mask);
    struct stat created {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &created), 0);
    EXPECT_EQ(created.st_mode & 0777, 0666 & ~mask);

    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0640), 0);
    ini.WriteString("A", "k", "w");
    ASSERT_TRUE(ini.UpdateFile());
    struct stat replaced {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 0777, 0640u);
    EXPECT_NE(replaced.st_ino, created.st_ino);  // replaced, not written in place
}

}  // namespace
