#include "budgets/engine/OrcCopiar.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QPointer>
#include <functional>
#include <stdexcept>
#include <memory>
#include <vector>

namespace orc_copiar_int {

// The rows of a memory table kept aside, to be put back when the copy fails.
class Guardadas {
public:
    explicit Guardadas(kv::MemTable* t) : m_t(t) {
        if (!t || !t->active()) return;
        const bool filtrada = t->filtered();
        t->setFiltered(false);
        m_copia = std::make_unique<kv::MemTable>();
        m_copia->createFieldsFrom(*t);
        m_copia->open();
        m_copia->loadFromDataSet(*t);
        t->setFiltered(filtrada);
    }
    void repor() {
        if (!m_t || !m_copia) return;
        if (m_t->isEditing()) m_t->cancel();
        const bool filtrada = m_t->filtered();
        m_t->setFiltered(false);
        m_t->emptyTable();
        m_t->loadFromDataSet(*m_copia);
        m_t->setFiltered(filtrada);
        m_t->first();
    }

private:
    QPointer<kv::MemTable> m_t;
    std::unique_ptr<kv::MemTable> m_copia;
};

} // namespace orc_copiar_int

using namespace orc_copiar_int;

QStringList ColunasNaoCopiadasOrcamento() {
    return {QStringLiteral("ID"), QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("SERIE"),
            QStringLiteral("TIPO_DOC"), QStringLiteral("ESTADO"), QStringLiteral("ADJUDICADO"),
            QStringLiteral("VERSAO"), QStringLiteral("DATA_ADJUDICADO"), QStringLiteral("ADJUDICOU"),
            QStringLiteral("QTD_TOTAL"), QStringLiteral("QTD_SATISFEITA"), QStringLiteral("QTD_PENDENTE"),
            QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR_SATISFEITO"), QStringLiteral("VALOR_PENDENTE"),
            QStringLiteral("PER_SATISFEITA"), QStringLiteral("PER_PENDENTE"), QStringLiteral("SITUACAO"),
            QStringLiteral("DESTINO"),
            // The source's period would file the copy under the source's year (a later
            // version dates its period from DATA_ORIGEM); the stamps are the copy's own.
            QStringLiteral("ANO"), QStringLiteral("MES"), QStringLiteral("SEMANA"), QStringLiteral("DATA_ORIGEM"),
            QStringLiteral("DATA_REGISTO"), QStringLiteral("OPERADOR"), QStringLiteral("LASTCHANGE"),
            // A copy is open until closed by itself.
            QStringLiteral("FECHADO"), QStringLiteral("DATA_FECHO"), QStringLiteral("LINHAS")};
}

namespace orc_copiar_int {

// The copy with everything it touches put back when it fails; `depois` runs inside it.
TCopiaOrcamento CopiarRepondo(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                              const TOpcoesCopia& opcoes, const std::function<void()>& depois) {
    TCopiaOrcamento r;
    kv::FibDataSet* m = tabelas.Master;
    if (!m->isEditing()) return r;
    Guardadas linhas(tabelas.MemLinhas);
    Guardadas custosLinhas(opcoes.custos ? tabelas.MemCustosLinhas : nullptr);
    Guardadas custosDoc(opcoes.custos ? tabelas.MemCustosDoc : nullptr);
    std::vector<QVariant> cabecalho;
    for (int i = 0; i < m->fieldCount(); ++i) cabecalho.push_back(m->field(i).value());
    const bool incompleto = doc.IsLoadIncompleto();
    const auto repor = [&] {
        doc.SetLoadIncompleto(incompleto);
        for (int i = 0; i < m->fieldCount() && i < int(cabecalho.size()); ++i) {
            kv::Field& f = m->field(i);
            if (!f.readOnly() && f.value() != cabecalho[size_t(i)]) f.setValue(cabecalho[size_t(i)]);
        }
        linhas.repor();
        custosLinhas.repor();
        custosDoc.repor();
    };
    try {
        r.resultado = CopiarDocumento(dm, doc, tabelas, origem, opcoes, nullptr)
                          ? TCopiaOrcamento::Resultado::Copiado
                          : TCopiaOrcamento::Resultado::NaoExiste;
        if (r.resultado == TCopiaOrcamento::Resultado::Copiado) {
            // A row of the source that could not be taken makes the copy incomplete.
            if (doc.IsLoadIncompleto())
                throw std::runtime_error("Nem todas as linhas do documento puderam ser copiadas.");
            if (depois) depois();
        }
    } catch (const std::exception& e) {
        r.resultado = TCopiaOrcamento::Resultado::Falhou;
        r.erro = QString::fromUtf8(e.what());
        try {
            repor();
        } catch (const std::exception&) {
            // What could be put back is; the reason of the failure is what is told.
        }
    }
    return r;
}

} // namespace orc_copiar_int

TCopiaOrcamento CopiarOrcamento(TMyDM& dm, TOrcamento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                                bool custos) {
    TOpcoesCopia opcoes;
    opcoes.naoCopiadas = ColunasNaoCopiadasOrcamento();
    opcoes.custos = custos;
    return CopiarRepondo(dm, doc, tabelas, origem, opcoes, {});
}

QStringList ColunasNaoCopiadasMedicao() {
    return {QStringLiteral("ID"), QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("SERIE"),
            QStringLiteral("TIPO_DOC"),
            // The side is the editor's; the state, the report's number in its works and the
            // stamps are the copy's own; the postings into the budget's control are not made.
            QStringLiteral("DESTINO"), QStringLiteral("ESTADO"), QStringLiteral("NUMERO_AUTO"),
            QStringLiteral("HORA"), QStringLiteral("DATA_REGISTO"), QStringLiteral("OPERADOR"),
            QStringLiteral("LASTCHANGE"), QStringLiteral("DATA_FECHO"), QStringLiteral("ORC_OK"),
            QStringLiteral("ORC_SEQ"), QStringLiteral("ORC_DATA"),
            // A copy is this year's report.
            QStringLiteral("ANO"), QStringLiteral("MES"), QStringLiteral("SEMANA"), QStringLiteral("LINHAS")};
}

TCopiaOrcamento CopiarMedicao(TMyDM& dm, TAutosMedicao& doc, TDocTables& tabelas, const TOrigemCopia& origem) {
    TOpcoesCopia opcoes;
    opcoes.naoCopiadas = ColunasNaoCopiadasMedicao();
    kv::FibDataSet* m = tabelas.Master;
    // A fresh number in the works the copy measures.
    return CopiarRepondo(dm, doc, tabelas, origem, opcoes,
                         [&] { m->setValue(QStringLiteral("NUMERO_AUTO"), doc.ProporNumeroAuto()); });
}
