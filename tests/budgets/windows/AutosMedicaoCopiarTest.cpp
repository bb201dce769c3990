// The measurement report editor's "&Copiar" offscreen: only the side's types offered, a
// stored report copied into a new one with its budget, entity, works and measured lines
// but a number, state and side of its own; cancelled, missing or into a closed report:
// nothing; and the document search switching the editor to the report found.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/windows/AutosMedicaoForm.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>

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

} // namespace autos_copiar_teste
