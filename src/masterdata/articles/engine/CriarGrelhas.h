#pragma once

// Making an article's size/colour grid by hand: from the colours and sizes the user
// checks, or by adding colours or sizes to the grid it has. The lists show a measure as
// "MEDIDA - DESIGNACAO"; the rows written have the codes in upper case.

#include "documents/engine/Grelhas.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class TMyDM;

namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Transaction;
}

// The measures of a grid type as the check lists show them: colours by name, sizes by
// their order.
QStringList MedidasDaGrelha(db::Transaction& tr, const QString& tipoGrelha, TGrelhasTipoMedida tipo);
// The first item whose code or description is the text, whatever the case; -1 for none.
int ProcurarMedida(const QStringList& itens, const QString& texto);

// A grid from checked measures, for an article's references or for a document line's
// grid table (which gets STOCK or QTD 0 and LINHA). Prepare, create, and the tables are
// given back as they were when it goes (or at Terminar).
class TCriarGrelha {
public:
    explicit TCriarGrelha(TMyDM& dm);
    ~TCriarGrelha();

    // The article read (the articles table narrowed to it when it stands elsewhere), the
    // grid table narrowed to the article, and both measure lists. False, with nothing to
    // create, when a table is missing or the article is not there.
    bool Preparar(const QString& artigo, DataSet* artigos, DataSet* grelhas, db::Transaction* tr, int linha);
    const QString& Nome() const { return m_nome; }
    const QStringList& Cores() const { return m_cores; }
    const QStringList& Tamanhos() const { return m_tamanhos; }

    // One row per checked colour (outer) and checked size (inner), ORDEM from 0, all
    // stored together. False, writing nothing, when either list has nothing checked; an
    // error undoes the rows and is told.
    bool Criar(const QStringList& cores, const QStringList& tamanhos);
    void Terminar();

private:
    TMyDM& m_dm;
    QString m_artigo;
    int m_linha = 0;
    QPointer<DataSet> m_artigos, m_grelhas;
    bool m_fecharArtigos = false, m_fecharGrelhas = false, m_narrowArtigos = false, m_autoCommit = true;
    QString m_nome;
    QStringList m_cores, m_tamanhos;
};

// Colours (or sizes) added to an article's grid: each new one paired with every size
// (colour) the grid has, in the given transaction.
class TAdicionarMedidas {
public:
    TAdicionarMedidas(TMyDM& dm, db::Transaction& tr, const QString& artigo, const QString& tipoGrelha,
                      TGrelhasTipoMedida tipo);
    ~TAdicionarMedidas();

    // The measures of the grid type the grid does not use yet, unchecked.
    QStringList Carregar();
    // The rows of the checked measures and the grid numbered again, all or nothing. False
    // when nothing is checked, when the grid has nothing on the other axis (told), and on
    // an error (undone and told).
    bool Adicionar(const QStringList& medidas);
    // The transaction committed.
    void Terminar();

    static QString SemOutroEixo(TGrelhasTipoMedida tipo);

private:
    TMyDM& m_dm;
    db::Transaction& m_tr;
    QString m_artigo, m_tipoGrelha;
    TGrelhasTipoMedida m_tipo;
    std::unique_ptr<TGrelhas> m_grelhas;
};

} // namespace kv
