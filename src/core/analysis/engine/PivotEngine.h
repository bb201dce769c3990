#pragma once

// The pivot of an analysis, in memory: the rows of a query read once, column by column
// (each dimension's values interned to small integers, each measure as doubles), then
// summed into cells by row and column paths with totals and grand totals. Moving a field
// to another area pivots again without reading the database.

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace kv {
class DataSet;
class FibDataSet;
}
namespace kv::db {
class Query;
}

namespace kv::pivot {

enum class TArea { Linha, Coluna, Dados, Filtro, Nenhuma };
enum class TResumo { Soma, Media, Contagem };
enum class TAgrupamento {
    Valor,
    DiaSemana,
    Mes,
    Trimestre,
    Ano,
    IdadeDias,
    IdadeSemanas,
    IdadeMeses,
    Intervalo
};

struct TCampo {
    QString nome;    // the field's own name, and the query's column unless `origem` names it
    QString legenda; // shown; the name when empty
    TArea area = TArea::Nenhuma;
    // Areas the user may put it in (bits of 1 << TArea); all when 0.
    unsigned areasPermitidas = 0;
    int ordem = 0; // position inside its area
    TResumo resumo = TResumo::Soma;
    TAgrupamento agrupamento = TAgrupamento::Valor;
    int tamanho = 1; // size of an age band or of a numeric interval
    QString formato; // display format of its values
    bool visivel = true;
    // Group texts left out (the filter of the field).
    QSet<QString> excluidos;
    // Its values are summed (as doubles); a dimension is interned.
    bool medida = false;
    // The query's column when several fields read one (a date by day, month, quarter).
    QString origem;

    QString Origem() const { return origem.isEmpty() ? nome : origem; }
    QString Legenda() const { return legenda.isEmpty() ? nome : legenda; }
    bool Permite(TArea a) const { return areasPermitidas == 0 || (areasPermitidas & (1u << unsigned(a))); }
};

// Which totals show and where: "Perto" (before its group) or "Longe" (after it).
struct TTotais {
    bool perto = false;
    bool colunas = true;           // "Mostrar Totais para Colunas"
    bool linhas = true;            // "Mostrar Totais para Linhas"
    bool geraisColunas = true;     // "Mostrar Totais Gerais para Colunas"
    bool geraisLinhas = true;      // "Mostrar Totais Gerais para Linhas"
    bool valorUnico = false;       // "Mostrar Totais para Cada Valor"
    bool geraisValorUnico = false; // "Mostrar Totais Gerais para Cada Valor"
};

// One header row (or column): the group of each level down to its depth; a total
// stops before the last levels, the grand total has none.
struct TItem {
    QVector<int> caminho;
    bool total = false;
};

class TPivotEngine {
public:
    explicit TPivotEngine(QVector<TCampo> campos = {});

    QVector<TCampo>& Campos() { return m_campos; }
    const QVector<TCampo>& Campos() const { return m_campos; }
    int Campo(const QString& nome) const;
    // Moves a field to an area at a position (false when the field may not go there).
    bool Mover(const QString& nome, TArea area, int ordem);
    void SetHoje(const QDate& hoje) {
        m_hoje = hoje;
        m_gruposFeitos = false;
    }
    TTotais& Totais() { return m_totais; }
    const TTotais& Totais() const { return m_totais; }
    // The items ticked of "Visibilidade:" (0 to 5); a null choice changes nothing.
    void SetVisibilidadeTotais(const std::optional<QList<int>>& marcados);

    // Reads every row of an executed query (forward only); the fields' columns are found
    // by name. Answers the rows read.
    int Ler(db::Query& query);
    // Every row of an open data set (its fields found by name).
    int Ler(const DataSet& dataSet);
    // Reads on the server only the columns the fields name from the data set's select,
    // with its conditions and parameters and without its order: a wide view costs what
    // its few columns cost, and no row is kept in the data set. A field whose column the
    // select lacks reads as null. soNecessarios: only the columns of the fields the pivot
    // as it stands needs (Necessario); the others wait until one is needed (FaltaLer).
    int LerColunas(FibDataSet& dataSet, bool soNecessarios = false);
    // Whether the pivot as it stands uses a field's values: in the rows, columns or data
    // shown, with values left out (wherever it is), or asked for (Pedir).
    bool Necessario(int campo) const;
    // Whether the rows hold a field's values: all do but those LerColunas left out.
    bool Lido(int campo) const;
    // A field needed that the rows were read without: they must be read again.
    bool FaltaLer() const;
    // A field's values wanted (its values listed to tick): needed from now on.
    void Pedir(int campo);
    // The rows dropped (to read again); the fields and their areas stay.
    void Esquecer();
    // Rows given directly (tests): one value per field, in the fields' order.
    void Acrescentar(const QVector<QVariant>& linha);
    int Linhas() const { return m_linhas; }
    // How many times the rows were read (a re-pivot reads nothing).
    int Leituras() const { return m_leituras; }

    // Sums the rows into cells for the fields as they stand.
    void Pivotar();
    // Paths whose fields' group counts multiply beyond this are kept by path rather than
    // as one number (tests lower it to take that way).
    static inline unsigned long long LimiteCodigos = 1ULL << 62;
    // The row and column headers in display order, with totals as the options say.
    const QVector<TItem>& ItensLinhas() const { return m_itensLinhas; }
    const QVector<TItem>& ItensColunas() const { return m_itensColunas; }
    // The fields in the row, column and data areas, in their order.
    QVector<int> CamposEm(TArea area) const;
    // The value of a data field (its index among the data fields) at a row and column
    // path (shorter paths are totals); none where no row falls.
    std::optional<double> Valor(const QVector<int>& linha, const QVector<int>& coluna, int dado = 0) const;
    // What a group of a field shows.
    QString Texto(int campo, int grupo) const;
    // The texts of a field's groups over the rows read, in display order (its filter's
    // values).
    QStringList Textos(int campo);

private:
    struct Acumulador {
        double soma = 0;
        double n = 0;
    };
    struct Coluna {
        QVector<int> chaves;        // interned values, per row (-1 null)
        QVector<QVariant> valores;  // the distinct values
        QHash<qint64, int> porData;   // a date's day → number
        QHash<double, int> porNumero; // a number → number
        QHash<QString, int> porTexto; // anything else, by its text → number
        QVector<double> medidas;    // per row (NaN null)
        QVector<int> grupo;         // distinct value → group
        QVector<QString> textos;    // group → text
        QVector<double> ordemGrupo; // group → sort key (numbers)
        QVector<int> posicao;       // group → its place in display order
    };
    void agrupar();
    void acrescentarValor(int campo, const QVariant& v);
    int grupoDe(int campo, const QVariant& v, double& ordem, QString& texto) const;
    QVector<TItem> itens(const QVector<int>& campos, const QSet<QVector<int>>& folhas, bool deLinhas) const;

    QVector<TCampo> m_campos;
    QVector<Coluna> m_colunas;
    int m_linhas = 0;
    // By field, whether the rows hold its values (empty: every field's).
    QVector<bool> m_lidos;
    QVector<bool> m_pedidos;
    int m_leituras = 0;
    QDate m_hoje = QDate::currentDate();
    bool m_gruposFeitos = false;
    TTotais m_totais;
    // Cells by their code (the fields' digits) when the paths fit in 64 bits, else by path.
    bool m_codigos = true;
    QVector<int> m_dims;
    QVector<quint64> m_base;
    int m_nDados = 0;
    QHash<quint64, int> m_indice;
    QVector<Acumulador> m_acumulados;
    QHash<QPair<QVector<int>, QVector<int>>, QVector<Acumulador>> m_celulas;
    QVector<TItem> m_itensLinhas, m_itensColunas;
};

} // namespace kv::pivot
