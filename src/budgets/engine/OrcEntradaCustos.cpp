/*
 * Reacts to the events of the two cost tables, the details of a line and the indirect costs, with
 * one set of handlers that tells them apart by comparing the table with TblMemCustosLinhas. A
 * before-event may refuse the change, beforePost computes the row, and the after-events carry the
 * result on to components, to the line's roll-up and to the modified flag. Article codes, pending
 * expansions and roll-ups are left to TOrcEntradaLinhas, whose state both classes rely on.
 * Handlers stand aside while the document works, which is how the loops here write rows without
 * setting themselves off again.
 */
#include "budgets/engine/OrcEntradaCustos.h"

#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

using kv::DataSet;
using kv::MemTable;

namespace orc_custos_int {

// A closed or absent data set and an unknown column all read as null, so callers test the value
// rather than the table.
QVariant val(const DataSet* ds, const char* campo) {
    const kv::Field* f = ds && ds->active() ? ds->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : QVariant();
}
void set(DataSet* ds, const char* campo, const QVariant& v) {
    if (kv::Field* f = ds->findField(QString::fromLatin1(campo))) f->setValue(v);
}
bool nome(const kv::Field& f, const char* n) {
    return f.name().compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
}

} // namespace orc_custos_int

// Qualified: a using-directive would meet the line entry's helpers of the same names
// in a unity batch.
namespace ci = orc_custos_int;

TOrcEntradaCustos::TOrcEntradaCustos(TOrcamento& doc, TOrcEntradaLinhas& linhas)
    : m_doc(doc), m_linhas(linhas) {
    for (MemTable* t : {m_doc.TblMemCustosLinhas(), m_doc.TblMemCustosDoc()}) {
        if (!t) continue;
        // Each removal is kept beside its registration. The removers hold the event by reference,
        // so both cost tables must outlive this object.
        const auto ligar = [this](auto& evento, auto f) {
            const int id = evento.add(std::move(f));
            m_desligar.append([&evento, id] { evento.remove(id); });
        };
        ligar(t->onNewRecord, [this, t](DataSet&) { novo(*t); });
        ligar(t->beforeInsert, [this, t](DataSet&) { antesDeMudar(*t, true); });
        ligar(t->beforeEdit, [this, t](DataSet&) { antesDeMudar(*t, false); });
        ligar(t->beforePost, [this, t](DataSet&) { antesDeGravar(*t); });
        ligar(t->afterPost, [this, t](DataSet&) { depoisDeGravar(*t); });
        ligar(t->beforeDelete, [this, t](DataSet&) { antesDeEliminar(*t); });
        ligar(t->afterDelete, [this, t](DataSet&) { depoisDeEliminar(*t); });
        ligar(t->onFieldChange, [this, t](kv::Field& f) { campo(*t, f); });
        ligar(t->afterCancel, [this, t](DataSet&) { m_linhas.EsquecerCodigo(t); });
    }
}

TOrcEntradaCustos::~TOrcEntradaCustos() {
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

// False while the document works or the table's controls are disabled: bulk changes then run
// without roll-ups or field reactions.
bool TOrcEntradaCustos::ativo(DataSet& t) const {
    DataSet* m = m_doc.TblDocMaster();
    return m && m->isEditing() && !m_doc.IsWorking() && !t.controlsDisabled();
}

void TOrcEntradaCustos::MostrarDetalhesDaLinha() {
    MemTable* custos = m_doc.TblMemCustosLinhas();
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!custos || !custos->active() || m_doc.IsWorking()) return;
    const QVariant linha = l && l->active() && !l->isEmpty() ? ci::val(l, "Linha") : QVariant();
    const int n = linha.isNull() ? -1 : linha.toInt();
    // The filter follows the lines' cursor by itself, so it is set again only when the line number
    // changed or the filter was taken off.
    if (n == m_linha && custos->filtered()) return;
    m_linha = n;
    // The rows of the line the lines' cursor stands on when the rows are next read (after
    // a load, say, before anyone asks again), compared as values.
    custos->setFilter([l](const kv::RowRef& r) {
        const QVariant ref = r.value(QStringLiteral("Ref_linha"));
        if (ref.isNull() || !l->active() || l->isEmpty()) return false;
        const QVariant atual = l->value(QStringLiteral("Linha"));
        return !atual.isNull() && ref.toInt() == atual.toInt();
    });
    custos->setFiltered(true);
}

void TOrcEntradaCustos::novo(MemTable& t) {
    if (m_doc.IsWorking() || t.controlsDisabled()) return;
    m_linhas.EsquecerCodigo(&t);
    m_doc.InitTblMemDocCustos(&t);
    if (&t != m_doc.TblMemCustosLinhas()) return;
    // A detail typed by hand is one unit per unit of its line.
    MemTable* l = m_doc.TblMemDocLinhas();
    ci::set(&t, "CAPITULO", ci::val(l, "CAPITULO"));
    ci::set(&t, "Ref_linha", ci::val(l, "Linha"));
    ci::set(&t, "Qtd_Linha", ci::val(l, "QtdTotal").toDouble());
    ci::set(&t, "QtdInicial", 1.0);
    ci::set(&t, "Qtd", 1.0);
    ci::set(&t, "Indexar_Qtd", true);
}

void TOrcEntradaCustos::antesDeMudar(MemTable& t, bool inserir) {
    if (m_doc.IsWorking() || t.controlsDisabled()) return;
    // Abort thrown in a before-event stops the insert, edit or delete that raised it.
    if (t.readOnly() || !m_linhas.Editavel()) throw kv::Abort();
    if (!inserir) m_linhas.EsquecerCodigo(&t);
    if (&t != m_doc.TblMemCustosLinhas() || !inserir) return;
    // A detail belongs to a line that is there: one still being typed is posted first.
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->isEditing()) l->post();
    if (l->isEmpty() || ci::val(l, "Linha").isNull()) throw kv::Abort();
    // The filter is brought to the line first, so that the new detail, which takes that line's
    // number as Ref_linha, is among the rows shown.
    MostrarDetalhesDaLinha();
}

void TOrcEntradaCustos::antesDeGravar(MemTable& t) {
    DataSet* m = m_doc.TblDocMaster();
    if (!m || !m->isEditing() || m_doc.IsWorking()) return;
    // A row written with the controls disabled skips the check on unresolved codes but is still
    // computed below.
    if (!t.controlsDisabled()) m_linhas.RecusarCodigoPorResolver(&t);
    m_doc.CalcularDocCustosChanges(&t);
}

void TOrcEntradaCustos::componentesSeguem(MemTable& t, double qtd, int linha) {
    MemTable c;
    c.attachTo(&t);
    c.open();
    m_doc.UpdateParentQtdChange(&c, qtd, linha);
    // The document works during the loop, so a post below finds ativo false in depoisDeGravar and
    // starts no roll-up per component.
    m_doc.BeginWorking();
    struct Fim {
        TOrcamento& d;
        ~Fim() { d.EndWorking(); }
    } fim{m_doc};
    for (c.first(); !c.eof(); c.next()) {
        const QVariant p = c.value(QStringLiteral("Parent_Linha"));
        // A null parent would read as 0 and match a line numbered 0, so it is ruled out first.
        if (p.isNull() || p.toInt() != linha) continue;
        c.edit();
        m_doc.CalcularDocCustosChanges(&c);
        c.post();
    }
}

void TOrcEntradaCustos::depoisDeGravar(MemTable& t) {
    if (!ativo(t)) return;
    // A code resolved as the row was left: its composite comes in now that the row is posted.
    m_linhas.ConcluirCodigo(&t);
    // Read after the expansion above, which may just have set TEM_LINHAS.
    if (ci::val(&t, "TEM_LINHAS").toBool())
        componentesSeguem(t, ci::val(&t, "QtdTotal").toDouble(), ci::val(&t, "Linha").toInt());
    // Indirect costs reach the lines only through the recalculation with indirect costs.
    if (&t == m_doc.TblMemCustosLinhas()) m_linhas.RollUpLinha();
    m_doc.SetIsModified(true);
}

void TOrcEntradaCustos::antesDeEliminar(MemTable& t) {
    m_compostoEliminado = -1;
    antesDeMudar(t, false);
    // The number is noted now because the row can no longer be read once it is deleted; -1 means
    // there are no components to remove.
    if (ativo(t) && ci::val(&t, "TEM_LINHAS").toBool()) m_compostoEliminado = ci::val(&t, "Linha").toInt();
}

void TOrcEntradaCustos::depoisDeEliminar(MemTable& t) {
    if (!ativo(t)) return;
    if (m_compostoEliminado >= 0) {
        // Its components go with it.
        MemTable c;
        c.attachTo(&t);
        c.open();
        c.setIndexFieldNames(QStringLiteral("Parent_Linha"));
        m_linhas.EliminarFilhas(&c, m_compostoEliminado);
        m_compostoEliminado = -1;
    }
    if (&t == m_doc.TblMemCustosLinhas()) m_linhas.RollUpLinha();
    m_doc.SetIsModified(true);
}

void TOrcEntradaCustos::campo(MemTable& t, kv::Field& f) {
    if (!ativo(t) || !t.isEditing() || m_linhas.Silencioso()) return;
    const bool detalhe = &t == m_doc.TblMemCustosLinhas();
    if (ci::nome(f, "Codigo")) {
        const QString codigo = f.asString().trimmed();
        // Resolved as it is written, whatever leaves the cell; the window posts the row once
        // the grid is done with it.
        if (!codigo.isEmpty() && m_linhas.CodigoEscrito(&t, codigo) && CodigoDigitado) CodigoDigitado(&t, codigo);
        return;
    }
    if (ci::nome(f, "Un")) {
        // The computation runs last, after the calls that update the unit's factor and the price.
        m_doc.UpdateQtdFactor(&t);
        m_doc.SetPrecoLinha(&t, 0);
        m_doc.CalcularDocCustosChanges(&t);
        return;
    }
    bool calcular = ci::nome(f, "Qtd") || ci::nome(f, "Preco") || ci::nome(f, "Iva");
    // Discounts and Indexar_Qtd count for line details only; a change to them on an indirect cost
    // computes nothing here.
    if (detalhe)
        calcular = calcular || ci::nome(f, "Desconto_1") || ci::nome(f, "Desconto_2") || ci::nome(f, "Desconto_3") ||
                   ci::nome(f, "Indexar_Qtd");
    if (calcular) m_doc.CalcularDocCustosChanges(&t);
}
