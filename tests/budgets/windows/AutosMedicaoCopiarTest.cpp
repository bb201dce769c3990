// The measurement report editor's "&Copiar" offscreen: only the side's types offered, a
// stored report copied into a new one with its budget, entity, works and measured lines
// but a number, state and side of its own; cancelled, missing or into a closed report:
// nothing; closing a copy that measures more than is left: refused; and the document
// search over reports of every state, switching the editor to the type found.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/windows/AutosMedicaoForm.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QTableView>
#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kv;

namespace autos_copiar_teste {

using AutosMedicaoCopiarTest = autos_medicao_teste::AutosMedicaoFixture;

// The copy dialog answered with a key (numero 0: cancelled); the types it offered.
void chave(int numero, int ano, const char* tipo, QStringList* tipos = nullptr) {
    kvtest::onModal<TLoadDocForm>([=](TLoadDocForm* w) {
        if (tipos)
            for (int i = 0; i < w->lcbTipoDoc->count(); ++i) *tipos << w->lcbTipoDoc->itemData(i).toString();
        if (numero <= 0) {
            w->btnCancelar->click();
            return;
        }
        w->seNumero->setValue(numero);
        w->seAno->setValue(ano);
        const int i = w->lcbTipoDoc->findData(QString::fromLatin1(tipo));
        if (i >= 0) w->lcbTipoDoc->setCurrentIndex(i);
        w->btnOk->click();
    });
}

TEST_F(AutosMedicaoCopiarTest, AReportCopiedIntoANewOneKeepsWhatItMeasuresAndTakesItsOwnNumberAndState) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    f->NovoDocumento();
    ASSERT_TRUE(f->Editavel());
    FibDataSet* m = f->Tabelas->Master;
    MemTable* l = f->Tabelas->MemLinhas;
    const QString tipo = m->value("TIPO_DOC").toString();
    const int numero = m->value("NUMERO").toInt();

    // Cancelled, or a report that does not exist: nothing changes.
    QStringList tipos;
    for (int n : {0, 77}) {
        SCOPED_TRACE(n);
        texts.clear();
        chave(n, ano, "AUT", tipos.isEmpty() ? &tipos : nullptr);
        f->CopyButton->trigger();
        EXPECT_TRUE(m->value("REF_ORC_NUMERO").isNull());
        EXPECT_LE(l->recordCount(), 1);
        EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    }
    // Only the client types (a supplier report would bring a supplier as the customer).
    EXPECT_TRUE(tipos.contains(QStringLiteral("AUT")));
    EXPECT_TRUE(tipos.contains(QStringLiteral("AUX")));
    EXPECT_FALSE(tipos.contains(QStringLiteral("AUF")));

    chave(2, ano, "AUT");
    f->CopyButton->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(l->recordCount(), 1);
    l->first();
    EXPECT_DOUBLE_EQ(l->value("Medicao_Qtd").toDouble(), 2);
    EXPECT_DOUBLE_EQ(l->value("Medicao_Valor").toDouble(), 200);
    EXPECT_EQ(l->value("REF_ORC_LINHA").toInt(), 2);
    const struct {
        const char* campo;
        QVariant valor;
    } cabecalho[] = {
        {"REF_ORC_NUMERO", 5},      {"REF_ORC_VERSAO", QStringLiteral("B")}, {"ENTIDADE_ID", 12},
        {"OBRA_ID", 7},             {"DESTINO", 0},                          {"ESTADO", -1},
        {"TIPO_DOC", tipo},         {"NUMERO", numero},                      {"ANO", ano},
        {"DATA", QDate::currentDate()},
    };
    for (const auto& c : cabecalho) EXPECT_EQ(m->value(c.campo).toString(), c.valor.toString()) << c.campo;
    // A number of its own in the works, never the source's.
    EXPECT_GT(m->value("NUMERO_AUTO").toInt(), 2);
    EXPECT_FALSE(m->value("ORC_OK").toBool());
    EXPECT_TRUE(f->Documento->IsModified());

    // Into a closed report: the dialog does not even open.
    f->Documento->SetIsModified(false);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 1, ano));
    EXPECT_FALSE(f->CopyButton->isEnabled());
    bool aberto = false;
    kvtest::onModal<TLoadDocForm>([&](TLoadDocForm* w) {
        aberto = true;
        w->btnCancelar->click();
    });
    f->CopiarDocumento();
    kvtest::cancelModalWaits();
    EXPECT_FALSE(aberto);
}

TEST_F(AutosMedicaoCopiarTest, ClosingACopyThatMeasuresMoreThanIsLeftIsRefused) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    f->NovoDocumento();
    // Report 1 measured 15 of the 25 of line 1, closed: 10 are left.
    const auto pendente = [this] {
        return workValue(QStringLiteral("SELECT QTD_PENDENTE FROM ORCAMENTOS_CONTROLO WHERE TIPO_DOC = 'OR' AND "
                                        "NUMERO = 5 AND VERSAO = 'B' AND LINHA = 1"))
            .toDouble();
    };
    ASSERT_DOUBLE_EQ(pendente(), 10);
    chave(1, ano, "AUT");
    f->CopyButton->trigger();
    ASSERT_EQ(f->Tabelas->MemLinhas->recordCount(), 1);
    EXPECT_DOUBLE_EQ(f->Tabelas->MemLinhas->value("Medicao_Qtd").toDouble(), 15);
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.contains(QString::fromUtf8(
        "O auto não foi lançado no orçamento:\nLinha 001 Linha 1: a quantidade medida (15) é superior à quantidade por medir (10).")))
        << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(pendente(), 10);
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND ESTADO = 1"))
                  .toInt(),
              1);
}

TEST_F(AutosMedicaoCopiarTest, TheSearchListsEveryStateAndSwitchesToTheTypeFound) {
    exec(QStringLiteral("INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, ENTIDADE_ID, "
                        "NUMERO_AUTO, ESTADO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, "
                        "REF_ORC_VERSAO, TOTAL, TOTAL_BASE, MOEDA_ID, CAMBIO, ORC_OK) VALUES ('AUX', 'A', %1, 5, "
                        "CURRENT_DATE, 0, 12, 9, 0, 'OR', 'A', %1, 5, 'B', 0, 0, 'EUR', 1, 0);\n"
                        "INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('AUX', 999);")
             .arg(ano));
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    f->NovoDocumento();
    f->Tabelas->Master->setValue("REFERENCIA", QStringLiteral("por gravar"));
    f->Documento->SetIsModified(true);
    answer = kv::AnswerNo;
    f->PesquisarDocsBtn->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer Cancelar e perder as alterações?")});
    EXPECT_EQ(f->Tabelas->Master->value("REFERENCIA").toString(), QStringLiteral("por gravar"));

    // The row of the type and number given is chosen; the rows listed are kept.
    QStringList listados;
    const auto escolher = [&listados](const QString& tipo, int numero) {
        kvtest::onModal<TFastListDocsBaseForm>([&listados, tipo, numero](TFastListDocsBaseForm* w) {
            auto* v = w->DocListGrid->view();
            listados.clear();
            int escolhida = -1;
            for (int r = 0; r < v->model()->rowCount(); ++r) {
                v->setCurrentIndex(v->model()->index(r, 0));
                const QString t = w->ibtDocList->value(QStringLiteral("TIPO_DOC")).toString();
                const int n = w->ibtDocList->value(QStringLiteral("NUMERO")).toInt();
                listados << QStringLiteral("%1 %2").arg(t).arg(n);
                if (t == tipo && n == numero) escolhida = r;
            }
            if (escolhida >= 0) v->setCurrentIndex(v->model()->index(escolhida, 0));
            emit v->doubleClicked(v->currentIndex());
        });
    };
    answer = kv::AnswerYes;
    texts.clear();
    escolher(QStringLiteral("AUX"), 5);
    f->PesquisarDocsBtn->trigger();
    listados.sort();
    // Closed, open, void and blocked reports of the customers' types; none of the suppliers'.
    EXPECT_EQ(listados, QStringList({"AUT 1", "AUT 2", "AUT 3", "AUT 4", "AUX 5"}));
    EXPECT_EQ(texts,
              QStringList({QString::fromUtf8("Quer Cancelar e perder as alterações?"),
                           QString::fromUtf8("Não tem permissões para aceder a este Tipo de Documento!")}));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("AUT"));

    // Allowed now: the editor switches to the type and shows the report.
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC_USERS;"));
    f->Documento->SetIsModified(false);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    texts.clear();
    escolher(QStringLiteral("AUX"), 5);
    f->PesquisarDocsBtn->trigger();
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("AUX"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 5);
}

} // namespace autos_copiar_teste
