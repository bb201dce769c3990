#pragma once

// The count-sheet loads of an inventory, without a window: one line counted 0 for every
// active article without grids of a family, second family, brand or category (or that a
// filter lets through), then one for every live reference of the key's active grid
// articles. Each code fills its line as a typed one would (no article search); the stock
// of the lines' warehouse is read once for the whole load instead of once per line. A
// load adds its lines again when run again: it looks for none already there.

#include "platform/data/FilterCriteria.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class TInventarios;
class TEntradaLinhas;
class TDocTables;
class TMyDM;
struct TOrigemCopia;

enum class TChaveCarga { Familia, SubFamilia, Marca, Categoria };

class TCarregarInventario {
public:
    TCarregarInventario(TInventarios& documento, TEntradaLinhas& entrada);

    // Around the load: the window holds its line grid's repaint.
    std::function<void(bool inicio)> ActualizacaoVista;

    // The lines added; an empty key adds nothing. When a new line gets no warehouse
    // (neither the last one nor the header's), nothing is added and the line's message
    // shows once.
    int Carregar(TChaveCarga chave, const QVariant& valor);
    // The builder's condition over the columns of V_LISTAGEM_ARTIGOS (alias A), values
    // bound; an empty one lets every active article through.
    int CarregarFiltro(const kv::FilterSql& filtro);
    // The codes given, in order (what the two queries of a load found).
    int CarregarCodigos(const QStringList& codigos);

    // The codes of a load's two queries, in the order the database gives them.
    QStringList Codigos(TChaveCarga chave, const QVariant& valor);
    QStringList CodigosFiltro(const kv::FilterSql& filtro);

private:
    // A load's two selects (article codes; references), its condition over ARTIGOS (alias
    // A) and their parameters.
    struct TSelects {
        QString artigos, referencias, condicao;
        QVariantMap params;
    };
    static TSelects Selects(TChaveCarga chave, const QVariant& valor);
    static TSelects SelectsFiltro(const kv::FilterSql& filtro);
    QStringList Codigos(const TSelects& s);
    int CarregarSelects(const TSelects& s);
    // The codes' lines, the stock of the warehouse read already or not.
    int Preencher(const QStringList& codigos, const QVariant& armazem, bool stocksLidos);
    // The warehouse new lines take (the last one, else the header's); null when none.
    QVariant Armazem() const;
    // The line being typed stored (false when its checks refused it: nothing is loaded).
    bool LinhaEmCursoGravada();
    bool PodeCarregar() const;

    TInventarios& m_doc;
    TEntradaLinhas& m_entrada;
};

// "&Copiar": the count being edited takes the stored count's lines (with their grid,
// serial and batch rows) in place of its own, each with the stock of its own warehouse
// as it stands now, and its header but what makes it this count (its kind's list). False,
// and nothing changed, when there is no such count.
bool CopiarInventario(TMyDM& dm, TInventarios& documento, TDocTables& tabelas, const TOrigemCopia& origem);
