#include "stock/engine/CarregarEncomenda.h"

#include "documents/engine/DocClass.h"
#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"

#include <algorithm>

namespace carregar_encomenda_int {

const char* Instrucao(TCargaPor por) {
    switch (por) {
    case TCargaPor::Categoria:
        return "CarregarEncomenda.Categoria";
    case TCargaPor::Familia:
        return "CarregarEncomenda.Familia";
    case TCargaPor::SubFamilia:
        return "CarregarEncomenda.SubFamilia";
    case TCargaPor::Marca:
        return "CarregarEncomenda.Marca";
    case TCargaPor::Filtro:
        break;
    }
    return "CarregarEncomenda.Filtro";
}

} // namespace carregar_encomenda_int

using namespace carregar_encomenda_int;

double FaltaArtigo(const QVariant& minimo, const QVariant& maximo, const QVariant& stock) {
    const double alvo = std::max(minimo.toDouble(), maximo.toDouble());
    const double falta = alvo - stock.toDouble();
    return falta > 0 ? falta : 0;
}

QList<TFaltaArtigo> ArtigosEmFalta(kv::db::Database& db, TCargaPor por, const QVariant& chave,
                                   const kv::FilterSql& filtro, const QVariant& armazem) {
    QList<TFaltaArtigo> out;
    kv::db::Transaction tr(db, kv::db::TransactionOptions::reading());
    const QString nome = QString::fromLatin1(Instrucao(por));
    for (const QString& sql :
         {StockStatements()(nome), StockStatements()(nome + QStringLiteral("Referencias"))}) {
        QString texto = sql;
        const bool comFiltro = por == TCargaPor::Filtro && !filtro.isEmpty();
        // The builder's condition is made of the listing's own columns with its values
        // as parameters; the statement's text ends on a line of its own.
        if (comFiltro) texto += QStringLiteral("\n AND (") + filtro.text + QLatin1Char(')');
        kv::db::Query q(tr, texto);
        q.setParam(QStringLiteral("A"), armazem);
        if (por != TCargaPor::Filtro) q.setParam(QStringLiteral("F"), chave);
        if (comFiltro)
            for (auto it = filtro.params.cbegin(); it != filtro.params.cend(); ++it)
                q.setParam(it.key(), it.value());
        q.execute();
        while (q.next()) {
            const double falta = FaltaArtigo(q.value(1), q.value(2), q.value(3));
            if (falta > 0) out.append({q.value(0).toString().trimmed(), falta});
        }
    }
    tr.commit();
    return out;
}

TCargaEncomenda CarregarLinhasEmFalta(TDocumento& doc, const QList<TFaltaArtigo>& faltas,
                                      const std::function<bool(const QString& codigo)>& resolver) {
    TCargaEncomenda r;
    kv::MemTable* l = doc.TblMemDocLinhas();
    if (!l || !l->active() || faltas.isEmpty()) return r;
    if (l->readOnly()) return r;
    if (l->isEditing()) {
        // A line being typed is kept; an untouched starter row gives way.
        if (l->modified())
            l->post();
        else
            l->cancel();
    }
    {
        kv::ControlsDisabled semControlos(*l);
        for (const TFaltaArtigo& f : faltas) {
            try {
                l->append();
            } catch (const kv::DataSetError&) {
                // Lines that take no new row take none of the rest either.
                break;
            }
            bool ok = false;
            try {
                ok = resolver && resolver(f.codigo);
                if (ok) {
                    // A composite's parts were appended after it: its own line takes the quantity.
                    if (!l->isEditing()) l->edit();
                    l->setValue(QStringLiteral("Qtd"), f.falta);
                    // The line's reactions are off with the controls: it is worked out here.
                    doc.CalcularDocLinhaChanges(l);
                    l->post();
                    ++r.linhas;
                }
            } catch (...) {
                if (l->isEditing()) l->cancel();
                throw;
            }
            if (!ok) {
                if (l->isEditing()) l->cancel();
                r.recusados << f.codigo;
            }
        }
    }
    if (r.linhas > 0) doc.CalcularDocLinhas(false);
    return r;
}
