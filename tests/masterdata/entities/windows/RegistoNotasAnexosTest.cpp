#include "masterdata/entities/engine/RegistoNotasAnexos.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/common/engine/Anexos.h"
#include "masterdata/entities/windows/RegistoAnexosDlg.h"
#include "masterdata/entities/windows/RegistoAnotacoesDlg.h"
#include "masterdata/pickers/windows/TableSearch.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// An article code longer than the 15 characters of a text key, and another sharing
// its first 15.
const QString kLongCode = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
const QString kShortCode = QStringLiteral("ABCDEFGHIJKLMNO");

// A customer (PK "1"), a works (ID 7) and the two articles; RUI may create on the
// customers', works' and articles' windows.
struct RegistoFixture : CompanyUserFixture {
    void SetUp() override {
        openCompany(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Ana');"
                                   "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Ponte');"
                                   "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('%1', 'Tijolo longo');"
                                   "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('%2', 'Tijolo');")
                        .arg(kLongCode, kShortCode),
                    10200, QStringLiteral("ACEDE = 1, CRIA = 1"));
        for (int menu : {10500, 10400}) {
            menuId = menu;
            grant(QStringLiteral("ACEDE = 1, CRIA = 1"));
        }
        dm->UserName = QStringLiteral("RUI");
        TRegistoBaseForm::SetPicker({});
    }
    void TearDown() override {
        TRegistoBaseForm::SetPicker({});
        dm->Anexos().setUrlOpener({});
        dm->Anexos().setFileChooser({});
        CompanyUserFixture::TearDown();
    }
    int count(const QString& sql) { return workValue(sql).toInt(); }

    // A row aimed at a record.
    static void addRow(MemTable& t, int kind, const QString& key, const QString& desc) {
        t.append();
        t.setValue(QStringLiteral("TABELA_ID"), kind);
        if (!key.isEmpty()) t.setValue(QStringLiteral("TABELA_PK"), key);
        t.setValue(QStringLiteral("DESCRICAO"), desc);
        if (t.findField(QStringLiteral("OBS")))
            t.setValue(QStringLiteral("OBS"), desc + QStringLiteral(" obs"));
        t.post();
    }
};

} // namespace

// One note each for a customer, a works and an article with a 20-character code: each
// in its own table and key column, the works' with the user, the article's under its
// whole code, and the memory rows gone.
TEST_F(RegistoFixture, BatchOfNotesGoesToEachKindsTable) {
    MemTable t;
    TRegistoLinhas linhas(t, TRegistoTipo::Anotacoes);
    t.open();
    addRow(t, 0, QStringLiteral("1"), QStringLiteral("Cliente"));
    addRow(t, 4, QStringLiteral("7"), QStringLiteral("Obra"));
    addRow(t, 2, kLongCode, QStringLiteral("Artigo"));
    ASSERT_TRUE(linhas.Gravar(*dm)) << shown();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_NOTAS WHERE PARENT_PK = '1' AND "
                                   "DESCRICAO = 'Cliente' AND OBS = 'Cliente obs'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_NOTAS WHERE OBRA_ID = 7 AND USER_ID = 50 AND "
                                   "DESCRICAO = 'Obra'")),
              1);
    EXPECT_EQ(workValue(QStringLiteral("SELECT ARTIGO_ID FROM ARTIGOS_NOTAS")).toString(), kLongCode);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_NOTAS")), 1);
}

// The statements name the kind's key column and parameter; works carry USER_ID, and an
// attachment's DADOS comes last.
TEST(RegistoInsertSql, KeyColumnsAndParameters) {
    struct Case {
        TRegistoTipo tipo;
        int kind;
        const char* sql;
    };
    const Case cases[] = {
        {TRegistoTipo::Anotacoes, 0,
         "INSERT INTO CLIENTES_NOTAS (PARENT_PK,DATA,HORA,DESCRICAO,OBS,CRIADO_POR,CRIADO_EM,TIPO_ID) VALUES "
         "(:PARENT_PK,:DATA,:HORA,:DESCRICAO,:OBS,:CRIADO_POR,:CRIADO_EM,:TIPO_ID)"},
        {TRegistoTipo::Anotacoes, 4,
         "INSERT INTO OBRAS_NOTAS (OBRA_ID,DATA,HORA,DESCRICAO,OBS,CRIADO_POR,CRIADO_EM,TIPO_ID,USER_ID) "
         "VALUES "
         "(:OBRA_ID,:DATA,:HORA,:DESCRICAO,:OBS,:CRIADO_POR,:CRIADO_EM,:TIPO_ID,:USER_ID)"},
        {TRegistoTipo::Anexos, 4,
         "INSERT INTO OBRAS_ANEXOS "
         "(PARENT_ID,DATA,HORA,DESCRICAO,FICHEIRO,CRIADO_POR,CRIADO_EM,TIPO_ID,USER_ID,"
         "DADOS) VALUES "
         "(:OBRA_ID,:DATA,:HORA,:DESCRICAO,:FICHEIRO,:CRIADO_POR,:CRIADO_EM,:TIPO_ID,:USER_ID,:DADOS)"},
        {TRegistoTipo::Anexos, 6,
         "INSERT INTO EQUIPAMENTOS_ANEXOS "
         "(PARENT_ID,DATA,HORA,DESCRICAO,FICHEIRO,CRIADO_POR,CRIADO_EM,TIPO_ID,"
         "DADOS) VALUES "
         "(:EQUIPAMENTO_ID,:DATA,:HORA,:DESCRICAO,:FICHEIRO,:CRIADO_POR,:CRIADO_EM,:TIPO_ID,:DADOS)"},
        {TRegistoTipo::Anotacoes, 2,
         "INSERT INTO ARTIGOS_NOTAS (ARTIGO_ID,DATA,HORA,DESCRICAO,OBS,CRIADO_POR,CRIADO_EM,TIPO_ID) VALUES "
         "(:ARTIGO_ID,:DATA,:HORA,:DESCRICAO,:OBS,:CRIADO_POR,:CRIADO_EM,:TIPO_ID)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistoInsertSql(c.tipo, *FindRegistoDestino(c.kind)), QString::fromLatin1(c.sql))
            << c.kind;
    EXPECT_EQ(RegistoDestinos().size(), 8);
    EXPECT_EQ(FindRegistoDestino(8), nullptr);
}

// Nothing is written, the rows stay and the user is told: a row without a target (or
// with a works key that is not a number), a kind the user may not create on, and an
// insert the database refuses in the middle of the batch.
TEST_F(RegistoFixture, BatchIsWrittenWholeOrNotAtAll) {
    struct Case {
        const char* name;
        QVector<std::pair<int, QString>> rows;
        const char* revoke; // a window id whose Cria is taken away, or nullptr
        const char* message;
    };
    const Case cases[] = {
        {"sem destino", {{0, "1"}, {0, ""}}, nullptr, "- Linha 2 (linha 2): escolha a TABELA e o REGISTO"},
        {"obra sem numero", {{4, "x7"}}, nullptr, "- Linha 1 (linha 1)"},
        {"sem direito",
         {{0, "1"}, {2, kLongCode}},
         "10400",
         "Opção não autorizada!\nNão pode criar registos em:\n- Artigos"},
        {"falha a meio", {{0, "1"}, {0, "999"}}, nullptr, "Os dados não foram guardados (linha 2):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.revoke) {
            menuId = QString::fromLatin1(c.revoke).toInt();
            grant(QStringLiteral("ACEDE = 1, CRIA = 0"));
        }
        MemTable t;
        TRegistoLinhas linhas(t, TRegistoTipo::Anotacoes);
        t.open();
        int n = 0;
        for (const auto& [kind, key] : c.rows) addRow(t, kind, key, QStringLiteral("linha %1").arg(++n));
        texts.clear();
        EXPECT_FALSE(linhas.Gravar(*dm));
        EXPECT_EQ(t.recordCount(), c.rows.size());
        ASSERT_EQ(texts.size(), 1) << shown();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.message))) << shown();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_NOTAS")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_NOTAS")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_NOTAS")), 0);
    }
}

// New rows take the kind chosen last; a new kind clears the target and its name.
TEST_F(RegistoFixture, KindOfRowsAndTheirTarget) {
    MemTable t;
    TRegistoLinhas linhas(t, TRegistoTipo::Anotacoes);
    t.open();
    t.append();
    EXPECT_EQ(t.value(QStringLiteral("TABELA_ID")).toInt(), 0);
    linhas.SetDestino(QStringLiteral("1"), QStringLiteral("Ana"));
    t.setValue(QStringLiteral("TABELA_ID"), 4);
    EXPECT_TRUE(t.value(QStringLiteral("TABELA_PK")).isNull());
    EXPECT_TRUE(t.value(QStringLiteral("NOME_REGISTO")).isNull());
    t.post();
    t.append();
    EXPECT_EQ(t.value(QStringLiteral("TABELA_ID")).toInt(), 4);
    EXPECT_EQ(linhas.ultimoDestino(), 4);
    linhas.SetDestino(kLongCode, QStringLiteral("Tijolo longo"));
    EXPECT_EQ(t.value(QStringLiteral("TABELA_PK")).toString(), kLongCode);
}

// The window: the picker aims the row and names it over the grid; a failed save shows
// the error and keeps the window and its rows; a save that works closes it.
TEST_F(RegistoFixture, NotesWindowKeepsItsRowsWhenTheSaveFails) {
    TRegistoBaseForm::SetPicker([](TMyDM&, int kind, QString& key, QString& nome) {
        if (kind != 0) return false;
        key = QStringLiteral("999");
        nome = QStringLiteral("Cliente apagado");
        return true;
    });
    TRegistoAnotacoesForm f(*dm);
    bool stayed = false;
    int rowsAfterFailure = -1;
    QString bar;
    kvtest::onModal<TRegistoAnotacoesForm>([&](TRegistoAnotacoesForm* w) {
        w->DataSetActions->run(ui::TDataSetActions::Insert);
        w->kmtPrincipal->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Ligar"));
        w->DataGridDBBTV1TABELA_PKPropertiesButtonClick();
        bar = w->lblNomeRegisto->text();
        QApplication::processEvents();
        if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOT_DIR"))
            w->grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") +
                           QStringLiteral("/registo-anotacoes.png"));
        w->btnSaveClose->click();
        stayed = w->isVisible();
        rowsAfterFailure = w->kmtPrincipal->recordCount();
        // Aimed at the real customer now: saved and closed.
        TRegistoBaseForm::SetPicker([](TMyDM&, int, QString& key, QString& nome) {
            key = QStringLiteral("1");
            nome = QStringLiteral("Ana");
            return true;
        });
        w->DataGridDBBTV1TABELA_PKPropertiesButtonClick();
        w->btnSaveClose->click();
    });
    EXPECT_TRUE(f.Execute()) << shown();
    EXPECT_EQ(bar, QStringLiteral("Cliente apagado"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(rowsAfterFailure, 1);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Os dados não foram guardados"))) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT CRIADO_POR || '/' || DESCRICAO FROM CLIENTES_NOTAS WHERE "
                                       "PARENT_PK = '1'"))
                  .toString(),
              QStringLiteral("RUI/Ligar"));
    EXPECT_FALSE(f.kmtPrincipal->active());
}

// Without a picker of the test's, "REGISTO" opens the kind's entity picker: the article
// chosen there is the row's target under its whole code.
TEST_F(RegistoFixture, RegistoButtonOpensTheKindsPicker) {
    TRegistoAnotacoesForm f(*dm);
    f.kmtPrincipal->open();
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.kmtPrincipal->setValue(QStringLiteral("TABELA_ID"), 2);
    QString caption;
    kvtest::onModal<TTableSearchForm>([&](TTableSearchForm* p) {
        caption = p->windowTitle();
        p->TabSet->setCurrentIndex(p->TabSet->count() - 1); // "#": every article
        if (!p->tqTableQuery->locate(QStringLiteral("CODIGO"), kLongCode)) p->reject();
        p->AcceptSelection();
    });
    f.DataGridDBBTV1TABELA_PKPropertiesButtonClick();
    EXPECT_EQ(caption, QStringLiteral("PESQUISA DE ARTIGOS"));
    EXPECT_EQ(f.kmtPrincipal->value(QStringLiteral("TABELA_PK")).toString(), kLongCode) << shown();
    EXPECT_EQ(f.lblNomeRegisto->text(), QStringLiteral("Tijolo longo"));
}

// Leaving without saving asks while there are rows; "Não" keeps the window.
TEST_F(RegistoFixture, LeavingWithRowsAsksFirst) {
    TRegistoAnotacoesForm f(*dm);
    bool stayed = false;
    kvtest::onModal<TRegistoAnotacoesForm>([&](TRegistoAnotacoesForm* w) {
        w->DataSetActions->run(ui::TDataSetActions::Insert);
        answer = kv::AnswerNo;
        w->btnCancelClose->click();
        stayed = w->isVisible();
        answer = kv::AnswerYes;
        w->btnCancelClose->click();
    });
    EXPECT_FALSE(f.Execute());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Quer sair sem guardar os dados?"),
                                  QStringLiteral("Quer sair sem guardar os dados?")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_NOTAS")), 0);
}

// Attachments: the chosen file's content goes with the row, or only its path when the
// company keeps links; "Ver" opens the content through a private temporary copy, or the
// path itself.
TEST_F(RegistoFixture, AttachmentsStoreContentOrLink) {
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("planta.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 planta");
    }
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "ligação" : "conteúdo");
        dm->cfgANEXOS_USA_LINK = link;
        TRegistoAnexosForm f(*dm);
        f.kmtPrincipal->open();
        dm->Anexos().setFileChooser([&](const QString&, const QString&) { return path; });
        QList<QUrl> opened;
        dm->Anexos().setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
        f.Linhas().SetDestino(QStringLiteral("1"), QStringLiteral("Ana"));
        ASSERT_TRUE(f.Binding().ExecuteAnexosTableAction(AnexosService::ChooseFile));
        ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
        EXPECT_EQ(f.kmtPrincipal->value(QStringLiteral("DADOS")).isNull(), link);

        ASSERT_TRUE(f.Binding().ExecuteAnexosTableAction(AnexosService::OpenFile)) << shown();
        ASSERT_EQ(opened.size(), 1);
        const QString shownFile = opened[0].toLocalFile();
        if (link) {
            EXPECT_EQ(shownFile, path);
        } else {
            EXPECT_NE(shownFile, path);
            EXPECT_TRUE(shownFile.startsWith(dm->Anexos().tempFolder().path())) << shownFile.toStdString();
            QFile copy(shownFile);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 planta"));
            EXPECT_FALSE(copy.permissions() & (QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        }

        if (!link) {
            f.show();
            QApplication::processEvents();
            if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOT_DIR"))
                f.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") +
                              QStringLiteral("/registo-anexos.png"));
        }
        ASSERT_TRUE(f.Linhas().Gravar(*dm)) << shown();
        const QVariant dados =
            workValue(QStringLiteral("SELECT DADOS FROM CLIENTES_ANEXOS WHERE FICHEIRO = :F"),
                      {{QStringLiteral("F"), path}});
        if (link)
            EXPECT_TRUE(dados.isNull());
        else
            EXPECT_EQ(dados.toByteArray(), QByteArray("%PDF-1.4 planta"));
        kvtest::SystemFixture::exec(dm->WorkDatabase(), QStringLiteral("DELETE FROM CLIENTES_ANEXOS;"));
    }
}

// A chosen file that cannot be read when the rows are saved: the user is told, the row
// stays in editing and nothing is written.
TEST_F(RegistoFixture, UnreadableFileStopsTheSave) {
    dm->cfgANEXOS_USA_LINK = false;
    TRegistoAnexosForm f(*dm);
    f.kmtPrincipal->open();
    dm->Anexos().setFileChooser(
        [](const QString&, const QString&) { return QStringLiteral("/nao/existe.pdf"); });
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.Linhas().SetDestino(QStringLiteral("1"), QStringLiteral("Ana"));
    ASSERT_TRUE(f.Binding().ExecuteAnexosTableAction(AnexosService::ChooseFile));
    texts.clear();
    f.done(QDialog::Accepted);
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Não foi possível ler o ficheiro: /nao/existe.pdf")))
        << shown();
    EXPECT_TRUE(f.kmtPrincipal->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_ANEXOS")), 0);
}
