#pragma once

// The analyses are not classes but rows: each says its commands' opener key, its
// category, title, SQL (a named statement, which a QUERIES row of the same name
// replaces), columns (or a chart's groups and series), row actions and the side of its
// rows. The analysis windows run any row; the subsystems add theirs.

#include "core/analysis/engine/AgregacaoGrafico.h"
#include "core/analysis/engine/PivotEngine.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class TMyDM;
namespace kv {
class DataSet;
class FibDataSet;
class NamedSql;
}

// The row actions a member offers ("Acções").
enum TAccaoLinha : int {
    AccaoEntidade = 0x01,      // "Abrir ficha da &Entidade"
    AccaoArtigo = 0x02,        // "Abrir ficha do &Artigo"
    AccaoObra = 0x04,          // "Abrir ficha da &Obra"
    AccaoDocumento = 0x08,     // "Consultar Documento"
    AccaoPreVisualizar = 0x10, // "Pré-visualizar documento"
};

// A column's footer, in the grid's summary order.
enum class TRodape { Nenhum, Soma, Contagem, Media, Minimo, Maximo };

struct TAnaliseColuna {
    QString campo;
    QString legenda; // empty: the field catalogue's caption
    QString banda;
    TRodape rodape = TRodape::Nenhum;
    int largura = 0;
    bool visivel = true;
    QString lookup;         // a list of the look-up registry the values are shown through
    QString formato;        // the display format ("" the field's own)
    bool escolhivel = true; // false: out of the column chooser, so never shown
    bool soLeitura = false; // shown but not typed in, in a member whose rows are edited
    QStringList botoes;     // buttons at the right of its cells, which are still typed in
};

// An alternative chart of a chart member ("Gráficos"): its own select, groups, series
// and kind.
struct TEscolhaGrafico {
    QString legenda;
    QString query;
    QVector<TGrupoGrafico> grupos;
    QVector<TSerieGrafico> series;
    int tipoGrafico = 1;
    QString titulo;                      // the chart's title ("" the group's)
    QString eixoCategorias, eixoValores; // the axes' titles
    bool rotulosFora = false;            // the figures outside the column ends
};

struct TAnaliseMembro {
    QString chave;     // the opener key its commands name
    int categoria = 0; // saved filters, views and templates; the menu id of the rights
    QString titulo;
    QString tituloInicial;             // the window's title until its query is prepared ("" the title)
    QString query;                     // the QUERIES name, and its named statement's
    const kv::NamedSql* sql = nullptr; // where the named statement is
    QString tabela;                    // the field catalogue's table for the captions
    QVector<TAnaliseColuna> colunas;
    QString colunaChave; // the rows' key column
    QString preview;     // the column read under each row ("" none)
    int accoes = 0;      // TAccaoLinha flags
    int destino = 0;     // the rows' side when they carry none: 0 customers
    QString colunaEntidade = QStringLiteral("ENTIDADE_PK"); // customers and suppliers by key
    // The record the entity action opens ("" a customer or supplier by the row's side) and
    // the action's caption ("" "Abrir ficha da &Entidade").
    QString fichaEntidade;
    QString legendaEntidade;
    QString colunaArtigo = QStringLiteral("CODIGO"); // the article's code
    QString colunaObra = QStringLiteral("OBRA_ID");  // the works' id
    // The select's fields the member does not list are hidden (still in the chooser): a
    // select that also feeds charts and pivots returns more than the list shows.
    bool outrasOcultas = false;
    // The list reads from the server only the columns the grid shows and the row actions'
    // keys; showing another column, a report or an export reads them all. A pivot reads
    // only the fields in its rows, columns and data and those filtered or listed; a field
    // put there later reads the rows again. For a select whose other columns cost the
    // server on every row (names looked up, amounts signed).
    bool soColunasVistas = false;
    bool hospedada = true; // a tab of the main window; else modal
    // Rows typed in the grid: the member gives its own data set with its update
    // statements as MyDataSet (InitQuery) and the grid is not read-only.
    bool editavel = false;
    // A chart: its data groups in drill order and its series (a grid when none), and the
    // kind it opens with (1 columns … 8 stacked columns).
    QVector<TGrupoGrafico> grupos;
    QVector<TSerieGrafico> series;
    int tipoGrafico = 1;
    QString tituloGrafico;       // the chart's title until the user writes one ("" the group's)
    bool rotulosValores = false; // the figures on the columns, bars and slices
    // The chart's alternatives, the first shown first (none: no "Gráficos").
    QVector<TEscolhaGrafico> escolhas;
    // A pivot: its fields with their areas, allowed areas, order, summary, grouping and
    // format (a grid or a chart when none).
    QVector<kv::pivot::TCampo> camposPivot;
    // An attachments list: the table whose stored files its rows open.
    QString tabelaAnexos;
    // The select's parameters, bound alike for the window and for a template designed on
    // the list (unset: none).
    std::function<void(TMyDM&, kv::FibDataSet&)> parametros;
    // A condition on the select's columns that every reading keeps, whatever filter the
    // user sets or lifts: the rows the member counts at all ("" every row of the select).
    QString condicao;
    // The QUERIES name (and named statement's) reading one row again by the list's key,
    // so a row changed elsewhere is refreshed alone ("" none).
    QString queryLinha;
    // The name the category's report templates read the list by, offered in the template
    // editor ("" none: the list is bound only under its templates' master bands).
    QString dadosRelatorio;
    // Other names the same list is also read by (its parent list's).
    QStringList outrosDadosRelatorio;
};

// The select a member runs: its QUERIES row, else its named statement.
QString TextoDaAnalise(TMyDM& dm, const TAnaliseMembro& membro);
// Its one-row refresh likewise ("" none).
QString TextoDaLinha(TMyDM& dm, const TAnaliseMembro& membro);
// The member's list as its templates read it: read-only, its parameters bound, open.
std::unique_ptr<kv::FibDataSet> AbrirListaDoRelatorio(TMyDM& dm, const TAnaliseMembro& membro);
// Every name the member's templates read its list by, its own first.
QStringList NomesDoRelatorio(const TAnaliseMembro& membro);
// The member's own condition joined to the data set's select (nothing when it has none).
void AplicarCondicaoDoMembro(const TAnaliseMembro& membro, kv::FibDataSet& dataSet);
// The captions the member gives its columns, groups, series and pivot fields, as the
// labels of the data set's fields of those names (a filter builder names them so); a field
// it leaves unnamed takes the caption of the list over the same statement.
void RotularCampos(const TAnaliseMembro& membro, kv::DataSet& dataSet);

// The report kind a document of a category is previewed with; 0: none (vouchers).
int TipoRelatorioDaCategoria(int categoria);

// The members, by opener key; the subsystems add theirs at registration.
class TAnaliseMembros {
public:
    static TAnaliseMembros& instance();
    void add(const TAnaliseMembro& membro);
    const TAnaliseMembro* find(const QString& chave) const;
    // The member of a report category whose templates read its list by name (null: none).
    const TAnaliseMembro* comDadosDoRelatorio(int categoria) const;
    const QVector<TAnaliseMembro>& all() const { return m_membros; }

private:
    QVector<TAnaliseMembro> m_membros;
};
