#include "DatabaseCopy.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Bytes of a file of `size` with the given runs set to a non-zero value.
QByteArray layout(qint64 size, const std::vector<std::pair<qint64, qint64>>& runs) {
    QByteArray b(size, '\0');
    for (const auto& [at, length] : runs)
        for (qint64 i = at; i < at + length; ++i) b[i] = char(0x5A);
    return b;
}

qint64 allocated(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

} // namespace

// The copy reads as the original, byte for byte and to its last byte, whatever its blocks
// of zeros, and replaces a longer file of the same name; so does a copy of that copy as
// its holes lie, which fills none of them, and a copy of the original so.
TEST(DatabaseCopy, ReadsAsTheOriginal) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"zeros only", layout(3 * 4096, {})},
        {"data at both ends", layout(5 * 4096, {{0, 100}, {4 * 4096 + 10, 50}})},
        {"zeros at the end", layout(4 * 4096, {{4096, 4096}})},
        {"one byte in a block of zeros", layout(3 * 4096, {{2 * 4096 + 4095, 1}})},
        {"a size not a whole block", layout(2 * 4096 + 123, {{2 * 4096 + 5, 3}})},
        {"a zero tail shorter than a block", layout(4096 + 700, {{10, 20}})},
    };
    kvtest::TempDir dir;
    const QString target = dir.file(QStringLiteral("copia.fdb"));
    const QString again = dir.file(QStringLiteral("copia2.fdb"));
    const QString plain = dir.file(QStringLiteral("copia3.fdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = kvtest::writeFile(dir.file(QStringLiteral("origem.fdb")), c.content);
        for (const QString& f : {target, again, plain}) kvtest::writeFile(f, QByteArray(8 * 4096, 'x'));
        kvtest::copyDatabaseFile(source, target);
        kvtest::copyFileWithHoles(target, again);
        kvtest::copyFileWithHoles(source, plain);
        for (const QString& f : {target, again, plain}) {
            SCOPED_TRACE(f.toStdString());
            const QByteArray copy = kvtest::readFile(f);
            EXPECT_EQ(copy.size(), c.content.size());
            EXPECT_TRUE(copy == c.content);
        }
        EXPECT_LE(allocated(again), allocated(target));
    }
}

// A database copied while detached attaches and holds its rows, in fewer blocks on disk
// than its size.
TEST(DatabaseCopy, ACopiedDatabaseOpensWithItsRowsAndLeavesHoles) {
    kvtest::ScratchDatabase source;
    source.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, NOME VARCHAR(20));"
                               "COMMIT;"
                               "INSERT INTO T VALUES (1, 'um');"
                               "INSERT INTO T VALUES (2, 'dois');"));
    source.db().detach();
    kvtest::TempDir dir;
    const QString copy = dir.file(QStringLiteral("copia.fdb"));
    kvtest::copyDatabaseFile(source.file(), copy);
    EXPECT_LT(allocated(copy), QFileInfo(copy).size());
    kv::db::Database db;
    db.attach(kvtest::localParams(copy));
    EXPECT_EQ(kvtest::count(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE NOME IN ('um', 'dois')")), 2);
    db.detach();
}

// A source that cannot be read is an error, not an empty copy.
TEST(DatabaseCopy, AMissingSourceThrows) {
    kvtest::TempDir dir;
    EXPECT_THROW(kvtest::copyDatabaseFile(dir.file(QStringLiteral("nada.fdb")), dir.file(QStringLiteral("c.fdb"))),
                 std::runtime_error);
    EXPECT_THROW(kvtest::copyFileWithHoles(dir.file(QStringLiteral("nada.fdb")), dir.file(QStringLiteral("c.fdb"))),
                 std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("c.fdb"))));
}
