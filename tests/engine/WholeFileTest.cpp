// The reader of files the program did not write itself: a regular file within its limit is read
// whole; anything else is refused at once with a reason, or found missing.
#include "engine/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 Limit = 4096;

class WholeFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QTemporaryDir dir_;
};

TEST_F(WholeFileTest, ReadsARegularFileWithinItsLimitAndRefusesEverythingElse) {
    const QByteArray full(Limit, 'x');
    write("full", full);
    write("over", full + 'x');
    write("empty", {});
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("link-to-pipe")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("link-to-zero")));
    ASSERT_TRUE(QFile::link(path("nothing"), path("dangling")));
    ASSERT_TRUE(QDir().mkpath(path("folder")));

    struct Case {
        const char* name;
        QString file;
        TWholeFile::TState state;
        const char* why;  // a part of the reason
    };
    const std::vector<Case> cases{
        {"exactly the limit", path("full"), TWholeFile::TState::Read, ""},
        {"empty", path("empty"), TWholeFile::TState::Read, ""},
        {"one byte over the limit", path("over"), TWholeFile::TState::Refused, "файл больше 4 КБ"},
        {"a named pipe", path("pipe"), TWholeFile::TState::Refused, "именованный канал"},
        {"a link to a named pipe", path("link-to-pipe"), TWholeFile::TState::Refused, "именованный канал"},
        {"a link to /dev/zero", path("link-to-zero"), TWholeFile::TState::Refused, "устройство"},
        {"a folder", path("folder"), TWholeFile::TState::Refused, "папка"},
        {"missing", path("nothing"), TWholeFile::TState::Missing, "не найден"},
        {"a link to nothing", path("dangling"), TWholeFile::TState::Missing, "не найден"},
        {"in a path through a file", path("full") + QStringLiteral("/x"), TWholeFile::TState::Missing, "не найден"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing waits: a reader blocked in the open of the pipe would never come back.
        auto reading = std::async(std::launch::async, [&] { return TWholeFile(c.file, Limit); });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            const int fd = ::open(QFile::encodeName(path("pipe")).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            reading.wait();
            FAIL() << "the read waited";
        }
        const TWholeFile file = reading.get();
        EXPECT_EQ(file.State(), c.state);
        EXPECT_TRUE(file.Why().contains(QString::fromUtf8(c.why))) << file.Why().toStdString();
        EXPECT_EQ(file.Why().isEmpty(), c.state == TWholeFile::TState::Read) << file.Why().toStdString();
        EXPECT_TRUE(c.state == TWholeFile::TState::Read || file.Bytes().isEmpty());
    }
    EXPECT_TRUE(TWholeFile(path("full"), Limit).Bytes() == full);
}

// A file whose size says nothing of what it gives (as those of /proc) is read to its end, and
// refused once it gives more than the limit.
TEST(WholeFile, FileLargerThanItsSizeSaysIsReadToItsEndWithinTheLimit) {
    const TWholeFile status(QStringLiteral("/proc/self/status"), Limit);
    ASSERT_TRUE(status.IsRead()) << status.Why().toStdString();
    EXPECT_TRUE(status.Bytes().startsWith("Name:"));
    EXPECT_TRUE(status.Bytes().contains("\nPid:"));
    const TWholeFile small(QStringLiteral("/proc/self/status"), 16);
    EXPECT_EQ(small.State(), TWholeFile::TState::Refused);
    EXPECT_EQ(small.Why(), QStringLiteral("файл больше 16 Б, а больше файл этого рода не бывает"));
}

}  // namespace
