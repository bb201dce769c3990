/*
 * Keeps the registry of analysis members and turns a member row into things that can be used: its
 * SQL text, an open data set for report templates, field captions and the report kind of its
 * category. Members enter through add and come out by key, by category or as a whole; the free
 * functions take one member and read it without changing it. AbrirListaDoRelatorio ties the pieces
 * together, taking the text, binding the parameters and joining the member's condition before it
 * opens. RotularCampos also searches the registry, so its captions depend on which members are
 * registered by then.
 */
#include "core/analysis/engine/AnaliseMembros.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/NamedSql.h"
#include "platform/db/Transaction.h"

namespace analise_membros_int {

// A stored text of nothing but blanks counts as none and falls to the named statement. With
// neither, or with an empty name, the result is an empty string.
QString Texto(TMyDM& dm, const TAnaliseMembro& membro, const QString& nome) {
    const QString guardado = nome.isEmpty() ? QString() : dm.GetQuery(nome);
    if (!guardado.trimmed().isEmpty()) return guardado;
    return membro.sql && !nome.isEmpty() && membro.sql->contains(nome) ? (*membro.sql)(nome) : QString();
}

// The read-only transaction of a list opened for a template, gone with the list (a
// QUERIES text that writes fails instead of writing, as in the list's window).
class Leitura : public QObject {
public:
    Leitura(kv::db::Database& db, QObject* dono)
        : QObject(dono), tr(db, kv::db::TransactionOptions::reading()) {}
    kv::db::Transaction tr;
};

} // namespace analise_membros_int

QString TextoDaAnalise(TMyDM& dm, const TAnaliseMembro& membro) {
    return analise_membros_int::Texto(dm, membro, membro.query);
}

QString TextoDaLinha(TMyDM& dm, const TAnaliseMembro& membro) {
    return analise_membros_int::Texto(dm, membro, membro.queryLinha);
}

std::unique_ptr<kv::FibDataSet> AbrirListaDoRelatorio(TMyDM& dm, const TAnaliseMembro& membro) {
    std::unique_ptr<kv::FibDataSet> lista(kv::NewFIBDataSet(nullptr, dm.WorkDatabase()));
    lista->setReadTransaction(&(new analise_membros_int::Leitura(dm.WorkDatabase(), lista.get()))->tr);
    lista->setObjectName(membro.dadosRelatorio.isEmpty() ? membro.chave : membro.dadosRelatorio);
    lista->setSelectSql(TextoDaAnalise(dm, membro));
    lista->setReadOnly(true);
    // Parameters are bound once the text that holds them is set, and the condition is joined
    // before the open, so the first reading already keeps both.
    if (membro.parametros) membro.parametros(dm, *lista);
    AplicarCondicaoDoMembro(membro, *lista);
    lista->open();
    return lista;
}

QStringList NomesDoRelatorio(const TAnaliseMembro& membro) {
    QStringList out;
    // The member's own name leads. Names that differ only in case or outer spaces count once:
    // "Lista" and " lista " give one entry, spelled as the first.
    for (const QString& n : QStringList{membro.dadosRelatorio} + membro.outrosDadosRelatorio)
        if (!n.trimmed().isEmpty() && !out.contains(n.trimmed(), Qt::CaseInsensitive)) out << n.trimmed();
    return out;
}

void AplicarCondicaoDoMembro(const TAnaliseMembro& membro, kv::FibDataSet& dataSet) {
    if (membro.condicao.trimmed().isEmpty()) return;
    // An open data set is closed so that the changed select is read on reopening; a closed one
    // stays closed for its caller to open, as AbrirListaDoRelatorio does.
    const bool aberto = dataSet.active();
    if (aberto) dataSet.close();
    dataSet.setCondition(QStringLiteral("Membro"), membro.condicao, true);
    dataSet.applyConditions();
    if (aberto) dataSet.open();
}

// Captions are gathered by upper-cased field name and the first one stays, so the order of the
// loops is the precedence: a column's caption beats a group's, which beats a pivot field's. A
// field that nothing names keeps the label it had.
void RotularCampos(const TAnaliseMembro& membro, kv::DataSet& dataSet) {
    QHash<QString, QString> legendas;
    // The first caption a member gives a field names it; a field read by several pivot
    // fields (a date by month, by quarter) keeps the one of its own name.
    const auto dar = [&legendas](const QString& campo, const QString& legenda) {
        if (!campo.isEmpty() && !legenda.trimmed().isEmpty() && !legendas.contains(campo.toUpper()))
            legendas.insert(campo.toUpper(), legenda);
    };
    for (const TAnaliseColuna& c : membro.colunas) {
        QString legenda = c.legenda;
        if (legenda.isEmpty() && !membro.tabela.isEmpty())
            if (const kv::FieldInfo* i = kv::FieldCatalogue::instance().find(membro.tabela, c.campo))
                legenda = i->caption;
        dar(c.campo, legenda);
    }
    for (const TGrupoGrafico& g : membro.grupos) dar(g.campo, g.legenda);
    for (const TSerieGrafico& s : membro.series) dar(s.campo, s.legenda);
    for (const TEscolhaGrafico& e : membro.escolhas) {
        for (const TGrupoGrafico& g : e.grupos) dar(g.campo, g.legenda);
        for (const TSerieGrafico& s : e.series) dar(s.campo, s.legenda);
    }
    // Two passes, so that a field DATA captioned "Data" wins over a field MES with origin DATA
    // captioned "Mês", whichever the member lists first.
    for (const kv::pivot::TCampo& c : membro.camposPivot)
        if (c.origem.isEmpty()) dar(c.nome, c.legenda);
    for (const kv::pivot::TCampo& c : membro.camposPivot)
        if (!c.origem.isEmpty()) dar(c.origem, c.legenda);
    // A field the member leaves unnamed (a chart's or pivot's, beside its groups) takes the
    // caption the list over the same statement shows it by.
    if (!membro.query.isEmpty())
        for (const TAnaliseMembro& outro : TAnaliseMembros::instance().all())
            if (&outro != &membro && outro.query == membro.query && outro.sql == membro.sql &&
                !outro.colunas.isEmpty())
                for (const TAnaliseColuna& c : outro.colunas) {
                    QString legenda = c.legenda;
                    if (legenda.isEmpty() && !outro.tabela.isEmpty())
                        if (const kv::FieldInfo* i = kv::FieldCatalogue::instance().find(outro.tabela, c.campo))
                            legenda = i->caption;
                    dar(c.campo, legenda);
                }
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        kv::Field& f = dataSet.field(i);
        const auto it = legendas.constFind(f.name().toUpper());
        if (it != legendas.constEnd()) f.setDisplayLabel(*it);
    }
}

// A category without a case of its own, such as 10, gives 0.
int TipoRelatorioDaCategoria(int categoria) {
    switch (categoria) {
    case 0:
    case 3:
    case 5:
        return 11;
    case 1:
        return 13;
    case 2:
        return 12;
    case 4:
        return 14;
    case 6:
    case 7:
        return 15;
    case 8:
        return 16; // measurement reports
    case 9:
        return 17; // productions
    case 11:
        return 20; // inventories
    default:
        return 0;
    }
}

TAnaliseMembros& TAnaliseMembros::instance() {
    static TAnaliseMembros membros;
    return membros;
}

// A key already present is replaced in place, so the member keeps its position;
// comDadosDoRelatorio depends on positions, as it takes the first match.
void TAnaliseMembros::add(const TAnaliseMembro& membro) {
    for (TAnaliseMembro& m : m_membros)
        if (m.chave == membro.chave) {
            m = membro;
            return;
        }
    m_membros.append(membro);
}

const TAnaliseMembro* TAnaliseMembros::comDadosDoRelatorio(int categoria) const {
    for (const TAnaliseMembro& m : m_membros)
        if (m.categoria == categoria && !m.dadosRelatorio.isEmpty()) return &m;
    return nullptr;
}

// The pointer leads into the registry's vector, so it must not be kept across an add, which may
// move the members.
const TAnaliseMembro* TAnaliseMembros::find(const QString& chave) const {
    for (const TAnaliseMembro& m : m_membros)
        if (m.chave == chave) return &m;
    return nullptr;
}
