#include "stock/engine/LinhasInventario.h"

#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/MemTable.h"
#include "stock/engine/Inventario.h"

#include <QDateTime>

using kv::MemTable;
using namespace kv::camposlinha;

namespace linhas_inventario_int {

struct Guarda {
    bool& g;
    explicit Guarda(bool& flag) : g(flag) { g = true; }
    ~Guarda() { g = false; }
};

} // namespace linhas_inventario_int

TLinhasInventario::TLinhasInventario(TInventarios& documento, TGuardasLinha& guardas)
    : m_doc(documento), m_guardas(guardas) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    m_gancho = l->beforePost.add([this, l](kv::DataSet&) {
        kv::DataSet* m = m_doc.TblDocMaster();
        if (m_doc.IsWorking() || !m || !m->isEditing() || !l->modified()) return;
        // Every line a load posts comes here: its fields found once per field list.
        thread_local kv::docfields::CamposFixos<3> campos({"Tem_Lotes", "LOTE", "Qtd"});
        const std::array<kv::Field*, 3>& c = campos.de(l);
        if (!FlagDe(c[0]) && !TxtDe(c[1]).isEmpty()) c[1]->setValue(QString());
        // What is on the shelf is never less than nothing.
        if (c[2] && c[2]->value().toDouble() < 0)
            RecusarLinha(QString::fromUtf8("A quantidade contada não pode ser negativa."));
    });
    m_regras = std::make_unique<TRegrasLinhasStock>(m_doc, TUltimoArmazem::De(m_doc.UltimoArmazem), Opcoes());
    m_regras->VerificarLotes = [this](bool mostrar) { CheckForLotes(mostrar); };
}

TOpcoesRegrasStock TLinhasInventario::Opcoes() {
    TOpcoesRegrasStock o;
    o.lotesSeguemArmazem = true;
    o.detalhesSeguemArmazem = true;
    // Counted against the stock where it is counted: a count closed against another
    // warehouse's stock would post the wrong difference.
    o.lerStock = true;
    o.ligarOrigem = false;
    // A count above the stock, or of an article without stock, is what counting is for.
    o.alertas = false;
    return o;
}

TLinhasInventario::~TLinhasInventario() {
    m_regras.reset();
    if (MemTable* l = m_doc.TblMemDocLinhas(); l && m_gancho >= 0) l->beforePost.remove(m_gancho);
}

void TLinhasInventario::CheckForLotes(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (m_guardas.Lotes || !l || !l->active() || Txt(l, "Codigo").isEmpty() || m_doc.Doc_StkDelta() == 0 ||
        !Flag(l, "Tem_Lotes") || Num(l, "Qtd") == 0)
        return;
    linhas_inventario_int::Guarda guarda(m_guardas.Lotes);
    const QString lote = Txt(l, "LOTE");
    QString origem;
    QDateTime fabrico, validade;
    double custo = 0;
    bool custoDoLote = false;
    if (!lote.isEmpty() && !m_doc.ExisteLote(Txt(l, "REF_ARTIGO"), lote, origem, fabrico, validade)) {
        if (LoteEntrada) LoteEntrada(mostrar);
    } else {
        if (!LoteSaida || !LoteSaida(mostrar, custo)) return;
        custoDoLote = Flag(l, "CUSTO_NUMSERIES");
    }
    // The batch's own count, against the batch's stock in the line's warehouse.
    l->disableControls();
    struct Fim {
        MemTable* t;
        ~Fim() { t->enableControls(); }
    } fim{l};
    if (!l->isEditing()) l->edit();
    m_doc.SetQtdStk();
    if (custoDoLote) Set(l, "Custo_Un", custo);
    m_doc.CalcularDocLinhaChanges(l);
    m_guardas.LastLote = Txt(l, "LOTE");
}
