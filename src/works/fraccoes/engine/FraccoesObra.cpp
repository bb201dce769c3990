/*
 * Gathers the notes, attachments, requests and payments of a whole works in four datasets filtered
 * by OBRA_ID. Ler first reads the reference tables again and publishes them as look-up lists, then
 * reopens the four sets for the given works; Fechar closes them. Three sets are read-only, and the
 * payments are changed here by AlternarRealce alone. EstiloEstado answers from the states of the
 * last Ler, so before the first one it finds none.
 */
#include "works/fraccoes/engine/FraccoesObra.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "works/WorksSql.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"

#include <algorithm>

namespace kv {

TFraccoesObra::TFraccoesObra(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    // Builds a read-only set; being a child of this object, it is deleted with it.
    const auto lista = [&](const char* nome, const char* select) {
        auto* ds = new FibDataSet(dm.WorkDatabase(), this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setSelectSql(WorksSql(select));
        ds->setReadOnly(true);
        return ds;
    };
    m_notas = lista("ibtObraNotas", "Fraccoes.ObraNotas");
    m_anexos = lista("ibtObraAnexos", "Fraccoes.ObraAnexos");
    m_pedidos = lista("ibtObraPedidos", "Fraccoes.ObraPedidos");
    // The payments are written only by the highlight toggle.
    m_pagamentos = new FibDataSet(dm.WorkDatabase(), this);
    m_pagamentos->setObjectName(QStringLiteral("ibtObraPagamentos"));
    m_pagamentos->setSelectSql(WorksSql("Fraccoes.ObraPagamentos"));
    m_pagamentos->setUpdateTableName(QStringLiteral("OBRAS_FRACCOES_PAGAMTS"));
    // The key finds the row to update. No generator is set, as no payment is inserted here.
    m_pagamentos->setKeyFields(QStringLiteral("ID"));
    // Read by the select for display and kept out of the generated statements on the payments
    // table.
    m_pagamentos->setNeverWrittenFields(QStringLiteral("NOME_FRACCAO"));
}

TFraccoesObra::~TFraccoesObra() = default;

void TFraccoesObra::lerTabelas() {
    m_estados.clear();
    m_tipologias.clear();
    // One transaction serves all four reads, each query being closed before the next begins.
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    {
        db::Query q(tr, WorksSql("Fraccoes.Estados"));
        q.execute();
        while (q.next())
            m_estados.append({.id = q.value(0).toInt(),
                              .designacao = q.value(1).toString(),
                              .corFundo = q.value(2),
                              .corTexto = q.value(3)});
        q.close();
    }
    {
        db::Query q(tr, WorksSql("Fraccoes.Tipologias"));
        q.execute();
        while (q.next()) m_tipologias.insert(q.value(0).toInt(), q.value(1).toString());
        q.close();
    }
    const auto lista = [&](const char* statement) {
        LookupList l;
        db::Query q(tr, WorksSql(statement));
        q.execute();
        while (q.next()) l.add(q.value(0), q.value(1).toString());
        q.close();
        return l;
    };
    const LookupList vendedores = lista("Fraccoes.Vendedores");
    const LookupList bancos = lista("Fraccoes.Bancos");
    tr.commit();
    // The lists are published only after every read and the commit, so a failing query leaves the
    // registered ones as they were.
    LookupRegistry::instance().set(QString::fromLatin1(kListaVendedores), vendedores);
    LookupRegistry::instance().set(QString::fromLatin1(kListaBancos), bancos);
    // The grids show states and typologies by name through these lists.
    LookupList estados, tipologias;
    for (const TEstadoFraccao& e : std::as_const(m_estados)) estados.add(e.id, e.designacao);
    // A QHash has no fixed order; sorting the ids keeps the typologies in the same order at each
    // reading.
    QList<int> ids = m_tipologias.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) tipologias.add(id, m_tipologias.value(id));
    LookupRegistry::instance().set(QString::fromLatin1(kListaEstados), estados);
    LookupRegistry::instance().set(QString::fromLatin1(kListaTipologias), tipologias);
}

void TFraccoesObra::Ler(const QVariant& obraId) {
    // The lists come first, so the grids already find current names when the sets open.
    lerTabelas();
    for (FibDataSet* ds : {m_notas, m_anexos, m_pedidos, m_pagamentos}) {
        // Closed before the parameter changes, so that the open runs the select for the new works.
        ds->close();
        ds->setParam(QStringLiteral("OBRA_ID"), obraId);
        ds->open();
    }
    m_pagamentos->generateModifySql();
}

void TFraccoesObra::Fechar() {
    for (FibDataSet* ds : {m_notas, m_anexos, m_pedidos, m_pagamentos}) {
        // An unfinished change is dropped here, unlike in TGestaoFraccoes::Fechar, which posts it.
        if (ds->isEditing()) ds->cancel();
        ds->close();
    }
}

bool TFraccoesObra::AlternarRealce() {
    if (!m_pagamentos->active() || m_pagamentos->isEmpty()) return false;
    // Like every other change of a payment line.
    if (!m_rights->Altera(TGestaoFraccoes::kMenu)) return false;
    try {
        m_pagamentos->edit();
        // A null reads as 0 and so becomes 1; any value other than 0 goes back to 0.
        m_pagamentos->setValue(QStringLiteral("REALCADO"),
                               m_pagamentos->value(QStringLiteral("REALCADO")).toInt() != 0 ? 0 : 1);
        m_pagamentos->post();
    } catch (...) {
        // A failed write would leave the row in edit with the switched value; cancelling brings
        // back the old one before the error goes on to the caller.
        if (m_pagamentos->isEditing()) m_pagamentos->cancel();
        throw;
    }
    return true;
}

QString TFraccoesObra::EstiloEstado(const QVariant& estadoId) const {
    // Needed before the search, because toInt turns a null into 0, which could match a state with
    // that id.
    if (estadoId.isNull() || !estadoId.isValid()) return {};
    // The name is built from the id, so state 3 gives "EstadoFraccao3"; the styles have to be
    // registered under exactly this form.
    for (const TEstadoFraccao& e : m_estados)
        if (e.id == estadoId.toInt()) return QStringLiteral("EstadoFraccao%1").arg(e.id);
    return {};
}

} // namespace kv
