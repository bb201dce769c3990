#include "invoicing/engine/CopiarDocumento.h"

#include "core/common/engine/RecordSql.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <memory>

namespace {

// The load switches stay on for the copy only, also when it fails.
struct Carga {
    TDocumento& doc;
    Carga(TDocumento& d, bool ignorarLigacoes) : doc(d) {
        doc.SetLoadLinhasCheckFields(true);
        doc.SetLoadLinhasIgnoreLinks(ignorarLigacoes);
    }
    ~Carga() {
        doc.SetLoadLinhasCheckFields(false);
        doc.SetLoadLinhasIgnoreLinks(false);
    }
};

} // namespace

QStringList ColunasNaoCopiadas(const TDocKind& kind, TTipoEntidade lado) {
    return kind.ColunasNaoCopiadas(lado);
}

QStringList ColunasNaoCopiadas(TTipoEntidade lado) {
    return TDocKind::Of(tdVendasCompras, lado)->ColunasNaoCopiadas(lado);
}

bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem, int armazem,
                     QVariant* entidadeOrigem) {
    TOpcoesCopia opcoes;
    opcoes.naoCopiadas = ColunasNaoCopiadas(tabelas.Kind, tabelas.Lado);
    opcoes.armazem = armazem;
    return CopiarDocumento(dm, doc, tabelas, origem, opcoes, entidadeOrigem);
}

bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                     const TOpcoesCopia& opcoes, QVariant* entidadeOrigem) {
    kv::FibDataSet* m = tabelas.Master;
    if (!m->isEditing()) return false;
    std::unique_ptr<TDocTables> fonte(MakeDocTables(dm, tabelas.Categoria, tabelas.Lado));
    kv::FibDataSet* fm = fonte->Master;
    fm->setParam(QStringLiteral("TIPO_DOC"), origem.tipo);
    fm->setParam(QStringLiteral("SERIE"), origem.serie);
    fm->setParam(QStringLiteral("NUMERO"), origem.numero);
    fm->setParam(QStringLiteral("ANO"), origem.ano);
    if (tabelas.Kind.TemVersao()) {
        if (origem.versao.isEmpty()) return false;
        fm->setParam(QStringLiteral("VERSAO"), origem.versao);
    }
    fm->open();
    if (fm->isEmpty()) return false;
    {
        Carga carga(doc, true);
        doc.LoadLinhasFrom(fonte->Linhas);
        doc.LoadNumSeriesFrom(fonte->NumSeries);
        doc.LoadLotesFrom(fonte->Lotes);
        doc.LoadGrelhasFrom(fonte->Grelhas);
        if (opcoes.custos && fonte->Custos) doc.LoadCustosFrom(fonte->Custos);
        if (opcoes.detalhes) opcoes.detalhes(origem);
    }
    if (opcoes.armazem > 0) doc.SetArmazemLinhas(opcoes.armazem);
    kv::CopyRecordFields(*fm, *m, opcoes.naoCopiadas);
    // A kind without an entity column (a production names its client otherwise) has none to give.
    if (entidadeOrigem && m->findField(QStringLiteral("ENTIDADE_ID")))
        *entidadeOrigem = m->value(QStringLiteral("ENTIDADE_ID")).isNull()
                              ? fm->value(QStringLiteral("ENTIDADE_ID"))
                              : QVariant();
    doc.UpdateVencimento();
    fonte->Close();
    return true;
}

void LigarDocumentos(TDocumento& doc, TTipoDocumento categoria, const QList<TDocItem>& docs, bool importar,
                     bool comNome) {
    for (const TDocItem& d : docs) {
        doc.REF_DOCUMENTO = static_cast<int>(categoria);
        doc.REF_ANO = d.Ano;
        doc.REF_NUMERO = d.Numero;
        doc.REF_TIPO_DOC = d.Tipo;
        doc.REF_SERIE = d.Serie;
        if (!importar) continue;
        Carga carga(doc, false);
        doc.LoadLinhasFrom(categoria, d.Numero, d.Ano, d.Tipo, d.Serie, d.Versao, comNome);
    }
}

bool TemLinhas(TDocumento& doc) {
    kv::MemTable* l = doc.TblMemDocLinhas();
    if (!l || !l->active()) return false;
    const int n = l->recordCount();
    if (n >= 2) return true;
    if (n == 0) return false;
    l->first();
    return !l->value(QStringLiteral("Codigo")).toString().trimmed().isEmpty();
}
