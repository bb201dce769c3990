/*
 * Exercises the attachments service from outside: its message boxes, file chooser, text editor,
 * clock and URL opener are replaced by lambdas, so nothing waits for a user or starts a program.
 * The plain tests hand it rows held in memory. The AnexosDb tests add a scratch database, where a
 * file is first chosen into the row, then stored by PostAnexo, and then opened or read back with
 * SQL. Row and blob table must describe the same record, because the path lives in the one and the
 * content in the other.
 */
#include "core/common/engine/Anexos.h"
#include "TestSupport.h"
#include "platform/data/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using kv::AnexosService;
using kv::VariantRow;

namespace {

// One message as the service sent it; the title is dropped, so the tests check kind and text
// alone.
struct Box {
    kv::MessageKind kind;
    QString text;
};

// Records the boxes shown and answers every confirmation with `yes`.
class Boxes {
public:
    // The sink's lambda captures this, so a Boxes must stay where it was built for as long as its
    // sink is installed.
    explicit Boxes(bool yes = true)
        : m_sink([this, yes](kv::MessageKind kind, const QString&, const QString& text) {
              shown.push_back({kind, text});
              // Only a confirmation gets the yes or no answer; errors and other notices are
              // acknowledged with Ok.
              return kind == kv::MessageKind::Confirm ? (yes ? kv::AnswerYes : kv::AnswerNo) : kv::AnswerOk;
          }) {}
    // Declared before the sink, so it exists before a first message can arrive and is destroyed
    // after the sink.
    std::vector<Box> shown;

private:
    kv::ScopedMessageSink m_sink;
};

// A note with ID, parent, description and text filled in; the date, user and type fields start
// null, so a stamp found later was put there by the service.
QVariantMap noteRow() {
    return {{"ID", 1},         {"PARENT_PK", 7},      {"TIPO_ID", {}},    {"DATA", {}},
            {"HORA", {}},      {"DESCRICAO", "nota"}, {"OBS", "texto"},   {"CRIADO_POR", {}},
            {"CRIADO_EM", {}}, {"ALTERADO_POR", {}},  {"ALTERADO_EM", {}}};
}

} // namespace

// The handlers are called by hand, after append() or edit() has put the row into the matching
// state, since a VariantRow here has nothing connected that would call them.
TEST(Anexos, NewRowIsStampedWithDateWithoutTimeAndNowForTheUser) {
    AnexosService service;
    service.setUserName(QStringLiteral("maria"));
    // The 120 milliseconds are deliberate: comparing HORA and CRIADO_EM with the full value fails
    // if the service cuts them to seconds.
    const QDateTime now(QDate(2024, 3, 9), QTime(14, 25, 31, 120));
    // The clock returns a captured local, so the same instant comes back however often the service
    // asks.
    service.setClock([&] { return now; });

    VariantRow row(noteRow());
    row.append();
    service.AnexosNotasNewRecord(row);
    EXPECT_EQ(row.value("DATA").typeId(), QMetaType::QDate); // a date, so no time part
    EXPECT_EQ(row.value("DATA").toDate(), now.date());
    EXPECT_EQ(row.value("HORA").toTime(), now.time());
    EXPECT_EQ(row.value("CRIADO_EM").toDateTime(), now);
    EXPECT_EQ(row.value("CRIADO_POR").toString(), QStringLiteral("maria"));
    // Creation stamps must not spill into the change stamps; a new row has not been altered yet.
    EXPECT_TRUE(row.value("ALTERADO_POR").isNull());
    row.post();

    // One hour on, 15:25:31.120, together with another user, so a creation stamp overwritten by
    // the edit would show up below.
    const QDateTime later = now.addSecs(3600);
    service.setClock([&] { return later; });
    service.setUserName(QStringLiteral("joao"));
    row.edit();
    service.AnexosNotasAfterEdit(row);
    EXPECT_EQ(row.value("ALTERADO_POR").toString(), QStringLiteral("joao"));
    EXPECT_EQ(row.value("ALTERADO_EM").toDateTime(), later);
    EXPECT_EQ(row.value("CRIADO_POR").toString(), QStringLiteral("maria"));
    EXPECT_EQ(row.value("CRIADO_EM").toDateTime(), now);
}

TEST(Anexos, ClearFileAsksAndNoChangesNothing) {
    AnexosService service;
    VariantRow row({{"ID", 1}, {"FICHEIRO", "/docs/a.pdf"}});
    {
        // The inner scope removes this sink before the one that answers yes is installed.
        Boxes boxes(false);
        EXPECT_FALSE(service.ExecuteAnexosTableAction(&row, nullptr, AnexosService::ClearFile));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Quer mesmo limpar o ficheiro deste registo de anexos?"));
        // The question has to come before edit(); otherwise a No would leave the row in edit state
        // with nothing changed.
        EXPECT_FALSE(row.isEditing());
        EXPECT_EQ(row.value("FICHEIRO").toString(), QStringLiteral("/docs/a.pdf"));
    }
    Boxes boxes(true);
    EXPECT_TRUE(service.ExecuteAnexosTableAction(&row, nullptr, AnexosService::ClearFile));
    // Clearing leaves the row in edit state: the caller still has to post it, and could cancel it.
    EXPECT_TRUE(row.isEditing());
    EXPECT_TRUE(row.value("FICHEIRO").isNull());
    // No row, nothing at all.
    EXPECT_FALSE(service.ExecuteAnexosTableAction(nullptr, nullptr, AnexosService::ClearFile));
}

TEST(Anexos, ChoosingAFileFillsNameAndExtensionWhenTheRowHasOne) {
    AnexosService service;
    // The false keeps content mode, as opposed to the link mode used further down; the path is the
    // folder the chooser should start in.
    service.setConfig({false, QStringLiteral("/srv/anexos")});
    QString startedIn;
    // Two dots and capitals on purpose: the extension runs from the last dot, keeps that dot and
    // its case, and so gives ".PDF" and not ".final.PDF".
    QString answer = QStringLiteral("/srv/anexos/Orçamento.final.PDF");
    // answer is captured by reference, so clearing it later changes what the same chooser returns.
    service.setFileChooser([&](const QString& folder, const QString&) {
        startedIn = folder;
        return answer;
    });

    VariantRow withExt({{"ID", 1}, {"FICHEIRO", {}}, {"EXTENSO", {}}});
    EXPECT_TRUE(service.ExecuteAnexosTableAction(&withExt, nullptr, AnexosService::ChooseFile));
    EXPECT_EQ(startedIn, QStringLiteral("/srv/anexos"));
    EXPECT_TRUE(withExt.isEditing());
    EXPECT_EQ(withExt.value("FICHEIRO").toString(), answer);
    EXPECT_EQ(withExt.value("EXTENSO").toString(), QStringLiteral(".PDF"));

    // A table without EXTENSO must still accept the file; the field is tested for, not assumed.
    VariantRow without({{"ID", 2}, {"FICHEIRO", {}}});
    EXPECT_TRUE(service.ExecuteAnexosTableAction(&without, nullptr, AnexosService::ChooseFile));
    EXPECT_EQ(without.value("FICHEIRO").toString(), answer);
    EXPECT_FALSE(without.hasField("EXTENSO"));

    answer.clear(); // cancelled dialog
    VariantRow untouched({{"ID", 3}, {"FICHEIRO", "x"}});
    // An empty answer ends the action before edit(), so a cancelled dialog leaves no half-open row
    // behind.
    EXPECT_FALSE(service.ExecuteAnexosTableAction(&untouched, nullptr, AnexosService::ChooseFile));
    EXPECT_FALSE(untouched.isEditing());
}

// The button index selects the action: 0 opens the editor on OBS, 1 empties the field.
TEST(Anexos, NoteButtonsEditOrClearTheLongText) {
    AnexosService service;
    QString caption;
    bool accept = true;
    // The editor works on the text in place and its return value decides whether the result is
    // kept, so it appends even when accept is false.
    service.setMemoEditor([&](const QString& c, QString& text) {
        caption = c;
        text += QStringLiteral(" mais");
        return accept;
    });
    VariantRow row(noteRow());
    service.GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(row, 0);
    EXPECT_EQ(caption, QStringLiteral("Observação"));
    EXPECT_TRUE(row.isEditing());
    EXPECT_EQ(row.value("OBS").toString(), QStringLiteral("texto mais"));
    accept = false;
    service.GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(row, 0);
    // The refused editor had already made "texto mais mais" of its text; the row must keep the
    // accepted "texto mais".
    EXPECT_EQ(row.value("OBS").toString(), QStringLiteral("texto mais"));
    service.GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(row, 1);
    EXPECT_TRUE(row.value("OBS").isNull());
}

// Stored names can come from another system or hold characters with a meaning in a shell, and the
// result must be a bare name that can be created in a folder.
TEST(Anexos, StoredNamesBecomeSafeFileNames) {
    // Both slash kinds end a folder part, and leading dots and dashes are dropped. In the base
    // name the backtick, $ and * each become an underscore while spaces and brackets stay; in the
    // extension a quote or space is removed instead, so p"d f gives pdf. When nothing is left the
    // name is "anexo".
    const struct {
        const char* stored;
        const char* safe;
    } cases[] = {
        {"C:\\Docs\\fatura 12.pdf", "fatura 12.pdf"},
        {"/home/ana/relatório final.docx", "relatório final.docx"},
        {"../../etc/passwd", "passwd"},
        {".bashrc", "bashrc"},
        {"-rf.txt", "rf.txt"},
        {"a`touch x`$(id)*.pdf", "a_touch x__(id)_.pdf"},
        {"sem extensao", "sem extensao"},
        {"nome.p\"d f", "nome.pdf"},
        {"", "anexo"},
        {"...", "anexo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::SanitizedAnexoFileName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.safe))
            << c.stored;
}

// A file beyond the bound is refused before anything of it is read; one at the bound
// is stored. The files are sparse: nothing is written to the disk.
TEST(Anexos, AFileLargerThanTheBoundIsRefusedUnread) {
    kvtest::TempDir dir;
    // 64 * 1024 * 1024 is 67108864 bytes; the pair tests that size, which is accepted, and
    // 67108865, which is refused.
    const qint64 limite = qint64(64) * 1024 * 1024;
    const struct {
        qint64 tamanho;
        bool aceite;
    } cases[] = {{limite, true}, {limite + 1, false}};
    for (const auto& c : cases) {
        const QString nome = dir.path() + QStringLiteral("/f%1.bin").arg(c.tamanho);
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file with resize sets its length without writing any content.
        ASSERT_TRUE(f.resize(c.tamanho));
        f.close();
        QByteArray dados;
        if (c.aceite) {
            EXPECT_NO_THROW(AnexosService::DBFileToBLOB(nome, &dados)) << c.tamanho;
            EXPECT_EQ(dados.size(), c.tamanho);
        } else {
            try {
                AnexosService::DBFileToBLOB(nome, &dados);
                // Reached only when no exception came, which would mean that the larger file was
                // accepted.
                ADD_FAILURE() << "accepted " << c.tamanho;
            } catch (const kv::AnexoFileError& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("O ficheiro é demasiado grande")))
                    << e.what();
                // The caller's buffer must still be empty after a refusal, so that no partial
                // content can be stored from it.
                EXPECT_TRUE(dados.isEmpty());
            }
        }
    }
}

// Extension and content each suffice to mark a program. "echo ola" in instalar.sh says nothing by
// itself, so the extension decides; semnome has no extension, so its #! line does.
TEST(Anexos, ProgramsAndLaunchersAreRecognised) {
    kvtest::TempDir dir;
    // The MZ letters alone prove nothing: setup.exe starts with them and is a program, while
    // nota.txt starts with a company name that has the same two letters and must stay a document.
    const struct {
        const char* name;
        QByteArray content;
        bool executable;
    } cases[] = {
        {"atalho.desktop", "[Desktop Entry]\nExec=rm -rf ~\n", true},
        {"instalar.sh", "echo ola\n", true},
        {"setup.exe", "MZ\x90\x00", true},
        {"script.py", "print(1)\n", true},
        {"arranque.jnlp", "<?xml version=\"1.0\"?>\n<jnlp codebase=\"http://x\">\n", true},
        {"ARRANQUE.JNLP", "<jnlp>\n", true},
        {"sem-extensao", "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\" codebase=\"http://x\">\n", true},
        {"semnome", "#!/bin/sh\necho\n", true},
        {"programa", QByteArray("\177ELF\2\1\1"), true},
        {"fatura.pdf", "%PDF-1.4\n", false},
        {"nota.txt", "MZ Construções, Lda\n", false},
        {"foto.jpg", "\xFF\xD8\xFF\xE0", false},
    };
    for (const auto& c : cases) {
        const QString path = kvtest::writeFile(dir.file(QString::fromLatin1(c.name)), c.content);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(kv::IsExecutableFile(path), c.executable) << c.name;
    }
    // A document marked executable runs when "opened", whatever its name says.
    const QString marcado = kvtest::writeFile(dir.file(QStringLiteral("relatorio.pdf")), "%PDF-1.4\n");
    // The owner's execute bit is the only difference from an ordinary PDF, so the permissions have
    // to be read too.
    QFile::setPermissions(marcado, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(kv::IsExecutableFile(marcado));
}

// An attachments table in a scratch database, its row in the window and the service.
class AnexosDb : public ::testing::Test {
protected:
    // Table and record are created before the transaction starts, so that it can see them.
    void SetUp() override {
        db.exec(QStringLiteral(
            "CREATE TABLE CLIENTES_ANEXOS (ID INTEGER NOT NULL PRIMARY KEY, PARENT_PK INTEGER, "
            "DESCRICAO VARCHAR(100), FICHEIRO VARCHAR(255), EXTENSO VARCHAR(10), DADOS BLOB);\n"));
        db.exec(QStringLiteral(
            "INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, DESCRICAO) VALUES (1, 7, 'contrato');\n"));
        tr = std::make_unique<kv::db::Transaction>(db.db());
        // Given in lower case although the unquoted CREATE TABLE made an upper-case name, so the
        // table name has to be accepted in either case.
        blob = std::make_unique<kv::AnexoBlobTable>(*tr, QStringLiteral("clientes_anexos"));
        // The service makes its private temporary folder below this parent, which lets a test
        // check where the copies land.
        service = std::make_unique<AnexosService>(tempParent.path());
        // Records the address instead of starting a program, and returns true as a desktop that
        // opened it would.
        service->setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The same record as in the database but without a DADOS field, so the content can only
        // travel through the blob table.
        row.reset(
            {{"ID", 1}, {"PARENT_PK", 7}, {"DESCRICAO", "contrato"}, {"FICHEIRO", {}}, {"EXTENSO", {}}});
        source = kvtest::writeFile(files.file(QStringLiteral("contrato assinado.pdf")), content);
    }

    // Reads through the fixture's own transaction, so it sees what PostAnexo wrote without a
    // commit. A missing record gives an invalid value, which isNull() reports just like an empty
    // column.
    QVariant storedDados() {
        kv::db::Query q(*tr, QStringLiteral("SELECT DADOS FROM CLIENTES_ANEXOS WHERE ID = 1"));
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    // A failed ASSERT in here leaves only this helper, not the calling test, which then goes on
    // with an unchosen file.
    void choose(const QString& file) {
        service->setFileChooser([file](const QString&, const QString&) { return file; });
        ASSERT_TRUE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::ChooseFile));
    }

    // The order matters at destruction, which runs from the bottom up: the service and blob table
    // go before the transaction, the transaction before the database, and the temporary folders
    // outlive the service that uses them.
    kvtest::ScratchDatabase db;
    kvtest::TempDir files;
    kvtest::TempDir tempParent;
    std::unique_ptr<kv::db::Transaction> tr;
    std::unique_ptr<kv::AnexoBlobTable> blob;
    std::unique_ptr<AnexosService> service;
    VariantRow row;
    QList<QUrl> opened;
    // 9 bytes of header and 70000 of filling, 70009 in all, so that storing and reading back is
    // tried on more than a few bytes.
    const QByteArray content = QByteArray("%PDF-1.4\n") + QByteArray(70000, 'x');
    QString source;
};

TEST_F(AnexosDb, BlobModeStoresTheFileAndOpensItThroughAPrivateTemporaryCopy) {
    choose(source);
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    EXPECT_EQ(storedDados().toByteArray(), content);

    // The content is opened, not the original file, which may be gone by now.
    QFile::remove(source);
    ASSERT_TRUE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
    ASSERT_TRUE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
    // Opening twice must give two copies, so that a program still holding the first is not
    // disturbed by the second.
    ASSERT_EQ(opened.size(), 2);
    const QString first = opened[0].toLocalFile();
    const QString second = opened[1].toLocalFile();
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("contrato assinado.pdf"));
    EXPECT_EQ(kvtest::readFile(first), content);
    EXPECT_EQ(kvtest::readFile(second), content);

    // Taken now because the service is gone when the folder's removal is checked.
    const QString folder = service->tempFolder().path();
    EXPECT_TRUE(first.startsWith(folder + QLatin1Char('/')));
    EXPECT_TRUE(folder.startsWith(tempParent.path()));
    // Owner bits and nothing for group or others (the "User" bits mirror the owner's).
    const auto ownerGroupOther = [](const QString& p) { return QFileInfo(p).permissions() & 0x7077; };
    // The mask 0x7077 keeps the owner, group and other digits and drops the user digit 0x0700. The
    // folder needs the execute bit to be entered, the copied document must not have it.
    EXPECT_EQ(ownerGroupOther(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ownerGroupOther(first), QFile::ReadOwner | QFile::WriteOwner);

    service.reset(); // shut-down
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(AnexosDb, OnlyAFileChosenOrChangedInThisEditIsReadAgain) {
    choose(source);
    ASSERT_TRUE(service->PostAnexo(row, *blob));

    // Describing the row again does not read the file, which now says something else.
    kvtest::writeFile(source, "alterado");
    row.edit();
    row.setValue("DESCRICAO", "contrato de 2024");
    // FICHEIRO still holds the path, so a path in the row is not enough reason to read the file;
    // it has to have been set during this edit.
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    EXPECT_EQ(storedDados().toByteArray(), content);

    // Choosing the same file again does.
    choose(source);
    // The path is the same as before, so a comparison of old and new path would miss this choice;
    // the act of choosing is what counts.
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    EXPECT_EQ(storedDados().toByteArray(), QByteArray("alterado"));

    // Clearing the file clears the content.
    Boxes boxes(true);
    ASSERT_TRUE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::ClearFile));
    // The action only empties the row's field; the stored content goes when the row is posted.
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    EXPECT_TRUE(storedDados().isNull());
}

TEST_F(AnexosDb, AnUnreadableFileCancelsTheRowWithAMessage) {
    choose(source);
    ASSERT_TRUE(service->PostAnexo(row, *blob));

    // Never created, so choosing it succeeds and the failure comes only when PostAnexo tries to
    // read it.
    const QString missing = files.file(QStringLiteral("desaparecido.pdf"));
    choose(missing);
    Boxes boxes;
    EXPECT_FALSE(service->PostAnexo(row, *blob));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, kv::MessageKind::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains(missing));
    // The service itself cancels the edit, which brings back the earlier path; row and stored
    // content therefore still belong together.
    EXPECT_FALSE(row.isEditing());
    EXPECT_EQ(row.value("FICHEIRO").toString(), source); // the row as it was
    EXPECT_EQ(storedDados().toByteArray(), content);     // and its content too
}

TEST_F(AnexosDb, LinkModeLeavesTheContentEmptyAndOpensTheStoredPath) {
    // With true the record keeps only the path and the file stays where it is.
    service->setConfig({true, QString()});
    choose(source);
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    EXPECT_TRUE(storedDados().isNull());

    ASSERT_TRUE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(source));
    EXPECT_TRUE(service->tempFolder().path().isEmpty()); // nothing was copied
}

TEST_F(AnexosDb, ContentHeldByTheRowItselfIsOpenedWithoutABlobSet) {
    // The row carries DADOS itself, so the null blob table is no obstacle. The Windows path serves
    // only to name the copy: planta.jpg.
    VariantRow withData(
        {{"ID", 5}, {"FICHEIRO", "D:\\Obras\\planta.jpg"}, {"DADOS", QByteArray("\xFF\xD8\xFF")}});
    ASSERT_TRUE(service->ExecuteAnexosTableAction(&withData, nullptr, AnexosService::OpenFile));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("planta.jpg"));
}

TEST_F(AnexosDb, ProgramsAreNotOpenedButTheirFolderMayBeShown) {
    const QString launcher =
        kvtest::writeFile(files.file(QStringLiteral("abrir.desktop")), "[Desktop Entry]\nExec=x\n");
    // In link mode the stored path itself would go to the desktop, so the launcher has to be
    // caught before the opener is called.
    service->setConfig({true, QString()});
    choose(launcher);
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    {
        Boxes boxes(false);
        EXPECT_FALSE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, kv::MessageKind::Confirm);
        EXPECT_TRUE(opened.isEmpty());
    }
    Boxes boxes(true);
    // Even after a yes the result is false: the folder was shown, but the attachment was not
    // opened.
    EXPECT_FALSE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(files.path()));
}

TEST_F(AnexosDb, AFileTheDesktopCannotOpenIsReported) {
    choose(source);
    ASSERT_TRUE(service->PostAnexo(row, *blob));
    // Returns false as a desktop without a program for the file would.
    service->setUrlOpener([](const QUrl&) { return false; });
    // This collector stays installed for both failures, which is why the second one is counted as
    // 2 below.
    Boxes boxes;
    EXPECT_FALSE(service->ExecuteAnexosTableAction(&row, blob.get(), AnexosService::OpenFile));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Não foi possivel abrir o ficheiro: ")));

    // A stored link whose file is gone is reported too.
    service->setConfig({true, QString()});
    QFile::remove(source);
    // A row with only a path and no blob table, so the missing file cannot be replaced by stored
    // content.
    VariantRow link({{"ID", 9}, {"FICHEIRO", source}});
    EXPECT_FALSE(service->ExecuteAnexosTableAction(&link, nullptr, AnexosService::OpenFile));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Não foi possivel abrir o ficheiro: ") + source);
}

TEST_F(AnexosDb, TheBlobTableMustBeAnAttachmentsTable) {
    // The name is checked in the constructor, before it can reach a statement. The first is a real
    // Firebird system table but not one of attachments; the second begins with an acceptable name
    // and goes on with other text.
    EXPECT_THROW(kv::AnexoBlobTable(*tr, QStringLiteral("RDB$DATABASE")), std::invalid_argument);
    EXPECT_THROW(kv::AnexoBlobTable(*tr, QStringLiteral("CLIENTES_ANEXOS; DROP TABLE X")),
                 std::invalid_argument);
}
