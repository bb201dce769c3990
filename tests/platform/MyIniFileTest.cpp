/*
 * Drives TMyIniFile along its two routes: a file on disk, edited in memory and saved by
 * UpdateFile, and a text taken in by FromString and given back by SaveToString. Edits stay in
 * memory until UpdateFile is called, so the disk tests read the bytes back or compare the
 * modification time to learn whether a save took place. Section and key names are found whatever
 * their case, and an empty section argument stands for the default section named at construction.
 * The tests share only one constant text, as gtest builds a new fixture for each.
 */
#include "platform/data/MyIniFile.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kv;

namespace {

class MyIniFileTest : public ::testing::Test {
protected:
    // Returns the path so that a call can stand as the constructor's argument. The QFile closes on
    // return, so the bytes are on disk before the caller opens them. It uses EXPECT because ASSERT
    // cannot stand in a function that returns a value.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("Kelvamar.ini")) {
        const QString path = m_dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // A file that does not open reads as empty, which fails a comparison with expected content
    // just as wrong bytes would.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An old time stamp, so that any rewrite shows.
    static void age(const QString& path) {
        // ReadWrite keeps the content, where WriteOnly alone would truncate it; setFileTime needs
        // the file open.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    // A new QFileInfo for each call, since one object caches what it has read and could hide a
    // rewrite.
    static QDateTime modified(const QString& path) { return QFileInfo(path).lastModified(); }

    kvtest::TempDir m_dir;
};

// The spaces around the first "=", the mixed case, the key without a value and the blank line
// before the second section each matter to a test below.
const QByteArray kCrlfFile = "; definições\r\n"
                             "[Kelvamar]\r\n"
                             "Dir_Sistema = /opt/kv\r\n"
                             "SERVER_MODE=Local\r\n"
                             "Vazio=\r\n"
                             "\r\n"
                             "[Outra]\r\n"
                             "x=1\r\n";

TEST_F(MyIniFileTest, ReadsCrlfFileWithMixedCaseNames) {
    const TMyIniFile ini(write(kCrlfFile), "kelvamar");
    EXPECT_EQ(ini.ReadKey("dir_sistema"), "/opt/kv");
    EXPECT_EQ(ini.ReadKey("Server_Mode"), "Local");
    EXPECT_EQ(ini.ReadKey("X", "OUTRA"), "1");
    // An empty value and an absent key both read as "", so only KeyExists tells them apart.
    EXPECT_TRUE(ini.KeyExists("vazio"));
    EXPECT_EQ(ini.ReadKey("vazio"), "");
    EXPECT_FALSE(ini.KeyExists("Nada"));
    EXPECT_FALSE(ini.KeyExists("x")); // only in the other section
    EXPECT_EQ(ini.ReadString("Outra", "nada", "omissão"), "omissão");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Kelvamar", "Outra"}));
    // Names come back in the file's order and spelling, not in that of the lookups.
    EXPECT_EQ(ini.ReadSection({}), QStringList({"Dir_Sistema", "SERVER_MODE", "Vazio"}));
    EXPECT_EQ(ini.ReadSectionValues("outra"), QStringList({"x=1"}));
    EXPECT_TRUE(ini.SectionExists("OUTRA"));
    EXPECT_FALSE(ini.SectionExists("Terceira"));
    EXPECT_FALSE(ini.Modified());
}

TEST_F(MyIniFileTest, ReadsUtf8AndFallsBackToLatin1) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"utf-8", "[S]\nNome=Jo\xc3\xa3o\n"},
                 {"utf-8 with BOM", "\xef\xbb\xbf[S]\nNome=Jo\xc3\xa3o\n"},
                 {"latin-1", "[S]\nNome=Jo\xe3o\n"}};
    // In the last case the byte E3 would open a three-byte UTF-8 sequence, but "o" cannot continue
    // one, so the bytes are not UTF-8 and are read as Latin-1, where E3 is "ã".
    for (const auto& c : cases) {
        const TMyIniFile ini(write(c.bytes));
        EXPECT_EQ(ini.ReadString("S", "Nome"), QString::fromUtf8("João")) << c.name;
    }
}

TEST_F(MyIniFileTest, MissingFileReadsEmptyAndIsNotCreatedForNothing) {
    const QString path = m_dir.file("novo.ini");
    TMyIniFile ini(path, "S");
    EXPECT_EQ(ini.ReadKey("a"), "");
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(QFile::exists(path));

    // The header [S] is written along with its first key, and a file that did not exist gets plain
    // "\n" line ends.
    ini.WriteString({}, "a", "1");
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(read(path), "[S]\na=1\n");
}

TEST_F(MyIniFileTest, SavesOnlyWhenSomethingChanged) {
    const QString path = write(kCrlfFile);
    age(path);
    const QDateTime before = modified(path);

    TMyIniFile ini(path, "Kelvamar");
    ini.WriteString({}, "dir_sistema", "/opt/kv"); // the same value under another case
    ini.DeleteKey("Kelvamar", "Inexistente");
    ini.EraseSection("Inexistente");
    EXPECT_FALSE(ini.Modified());
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(modified(path), before);

    ini.WriteString({}, "Dir_Sistema", "/srv/kv");
    EXPECT_TRUE(ini.Modified());
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.Modified());
    EXPECT_NE(modified(path), before);

    // Written once: a second UpdateFile has nothing to do.
    age(path);
    EXPECT_TRUE(ini.UpdateFile());
    // The second aging set the same 2001 stamp, so `before` still serves for the comparison.
    EXPECT_EQ(modified(path), before);
}

TEST_F(MyIniFileTest, SavingReplacesTheFileInsteadOfRewritingIt) {
    const QString path = write(kCrlfFile);
    // A second name for the same bytes on disk: writing in place would change it too.
    const QString witness = m_dir.file("witness.ini");
    // A hard link keeps pointing at the old bytes when a new file takes over the path.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(witness).constData()), 0);

    TMyIniFile ini(path, "Kelvamar");
    ini.WriteString({}, "Server_Mode", "remoto");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(read(witness), kCrlfFile);
    EXPECT_TRUE(read(path).contains("SERVER_MODE=remoto\r\n"));
    // No temporary file may be left in the directory after the save.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"Kelvamar.ini", "witness.ini"}));
}

TEST_F(MyIniFileTest, DestroyingWritesNothing) {
    const QString path = write(kCrlfFile);
    {
        // The inner block ends the object's life before the file is read back.
        TMyIniFile ini(path, "Kelvamar");
        ini.WriteString({}, "Server_Mode", "remoto");
    }
    EXPECT_EQ(read(path), kCrlfFile);
}

TEST_F(MyIniFileTest, AFileThatCannotBeReadIsNotOverwritten) {
    const QString path = m_dir.file("pasta.ini");
    // A directory under that name cannot be opened as a file even by root, whom file permissions
    // would not stop. Unlike a missing file, it must not count as empty.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("pasta.ini"));
    TMyIniFile ini(path, "S");
    ini.WriteString({}, "a", "1");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(MyIniFileTest, KeepsOrderCommentsAndLineEnds) {
    TMyIniFile ini(write(kCrlfFile), "Kelvamar");
    // A new key goes after the last key of its section, before the blank line; a new section goes
    // to the end, after a blank line of its own.
    ini.WriteString({}, "Novo", "n");
    ini.WriteString("Terceira", "t", "3");
    ini.WriteString("outra", "X", "2");
    ASSERT_TRUE(ini.UpdateFile());
    // Dir_Sistema loses the spaces around "=" although nobody wrote to it, and "x" keeps its
    // spelling though written as "X".
    EXPECT_EQ(read(ini.FileName()), QByteArray("; definições\r\n"
                                               "[Kelvamar]\r\n"
                                               "Dir_Sistema=/opt/kv\r\n"
                                               "SERVER_MODE=Local\r\n"
                                               "Vazio=\r\n"
                                               "Novo=n\r\n"
                                               "\r\n"
                                               "[Outra]\r\n"
                                               "x=2\r\n"
                                               "\r\n"
                                               "[Terceira]\r\n"
                                               "t=3\r\n"));
}

TEST_F(MyIniFileTest, TypedValues) {
    TMyIniFile ini = TMyIniFile::FromString("[N]\n"
                                            "dec= 42 \n"
                                            "neg=-7\n"
                                            "dollar=$FF\n"
                                            "hex=0x10\n"
                                            "text=abc\n"
                                            "comma=1,5\n"
                                            "dot=1.5\n");
    const struct {
        const char* key;
        int expected;
    } ints[] = {{"dec", 42}, {"neg", -7}, {"dollar", 255}, {"hex", 16}, {"text", -1}, {"absent", -1}};
    // "$FF" and "0x10" are both hexadecimal: 15 × 16 + 15 = 255, and 16. Text that is no number
    // gives the default, as an absent key does.
    for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.expected) << c.key;

    // A boolean goes by its number: -7 is not zero, so true, while "abc" falls back to the
    // default, false if none is given.
    EXPECT_TRUE(ini.ReadBool("N", "neg"));
    EXPECT_FALSE(ini.ReadBool("N", "text"));
    EXPECT_TRUE(ini.ReadBool("N", "text", true));
    EXPECT_EQ(ini.ReadFloat("N", "comma"), 1.5);
    EXPECT_EQ(ini.ReadFloat("N", "dot"), 1.5);
    EXPECT_EQ(ini.ReadFloat("N", "text", 9.0), 9.0);

    ini.WriteFloat("N", "f", 0.1); // the test locale writes "0,1"; files keep "."
    ini.WriteBool("N", "b", true);
    ini.WriteInteger("N", "i", -3);
    EXPECT_EQ(ini.ReadString("N", "f"), "0.1");
    EXPECT_EQ(ini.ReadFloat("N", "f"), 0.1);
    EXPECT_EQ(ini.ReadString("N", "b"), "1");
    EXPECT_EQ(ini.ReadInteger("N", "i"), -3);
}

TEST_F(MyIniFileTest, EditingSectionsAndKeys) {
    TMyIniFile ini = TMyIniFile::FromString("[A]\nk=1\nK=dup\nj=2\n[B]\nm=3\n[a]\nz=9\n");
    // A section met twice is one; the first of two equal keys is the one read.
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.ReadString("a", "z"), "9");
    EXPECT_EQ(ini.ReadString("A", "K"), "1");

    // Both "k" and "K" must go: were only the first removed, "dup" would come to light as the
    // value.
    ini.DeleteKey("a", "k");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_EQ(ini.ReadSection("A"), QStringList({"j", "z"}));
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadSections(), QStringList({"A"}));
    EXPECT_TRUE(ini.Modified());
    // The keys of the second [a] are saved under the first header.
    EXPECT_EQ(ini.SaveToString(), "[A]\nj=2\nz=9\n");

    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.UpdateFile()); // no file behind a text
}

TEST_F(MyIniFileTest, NamesAndValuesThatWouldBreakTheFileAreNotWritten) {
    TMyIniFile ini = TMyIniFile::FromString({}, "S");
    // Written out, "a=b" would read back as key "a", ";c" as a comment, and the "]" would end its
    // header early. Such writes are dropped without an error.
    ini.WriteString({}, "a=b", "x");
    ini.WriteString({}, "", "x");
    ini.WriteString({}, ";c", "x");
    ini.WriteString("Se]cção", "k", "x");
    // Each line break becomes one space, "\r\n" counting as one break, so the value stays on its
    // line.
    ini.WriteString({}, "linhas", "um\r\ndois\ntrês");
    EXPECT_EQ(ini.SaveToString(), QString::fromUtf8("[S]\nlinhas=um dois três\n"));

    const TMyIniFile back = TMyIniFile::FromString(ini.SaveToString(), "S");
    EXPECT_EQ(back.ReadSection({}), QStringList({"linhas"}));
    EXPECT_FALSE(TMyIniFile().KeyExists("a")); // no default section: nothing to find
}

TEST_F(MyIniFileTest, TextRoundTripKeepsUnknownLines) {
    const QString text = "top line without section\n"
                         "[Layout]\n"
                         "# comment\n"
                         "Column.Width=120\n"
                         "not a key\n"
                         "[]\n"
                         "\n";
    TMyIniFile ini = TMyIniFile::FromString(text);
    EXPECT_EQ(ini.ReadInteger("layout", "column.width"), 120);
    EXPECT_EQ(ini.SaveToString(), text);
    // Loading a text equal to the one held is no change; loading a different one is.
    ini.LoadFromString(text);
    EXPECT_FALSE(ini.Modified());
    ini.LoadFromString("[Other]\n");
    EXPECT_TRUE(ini.Modified());
}

} // namespace
