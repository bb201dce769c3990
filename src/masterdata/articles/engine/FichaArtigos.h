#pragma once

// The record of an article: its row with its price row, read one article at a time by
// code or by number, the steps to the neighbours in code or name order, the company
// settings and family trees its editors need, the pages that show what the rest of the
// program booked on it (read when first shown, following the article from then on) and
// the list of every article.

#include "core/common/engine/RegistoDados.h"
#include "masterdata/articles/engine/Artigos.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace kv {

class TFichaArtigos : public TRegistoDados {
public:
    static constexpr int kMenu = 10400;

    explicit TFichaArtigos(TMyDM& dm, QObject* parent = nullptr);
    ~TFichaArtigos() override;

    // The article's row first, then the settings row and the family trees.
    void Open() override;
    void Close() override;

    // ---- which article is read: exactly one of the two conditions holds while an
    // article is shown. Switching closes the main data set.
    void UsarCondicaoCodigo();
    void UsarCondicaoID();
    bool PorCodigo() const;
    // The article with that code (or number) read again; false when none came back.
    bool LocalizarArtigo(const QString& codigo);
    bool LocalizarID(const QVariant& id);
    // What opening with a code does before the data is opened: a code names the article;
    // an empty one keeps the article shown (under the code condition), else the first by
    // code. A negative number is an empty code.
    void PrepararAbertura(const QString& codigo);
    void PrepararAberturaID(const QVariant& id);

    // ---- stepping: by code or by name (ties by code), from the article last shown. At
    // either end (or with nothing to step from) the article shown stays, under the code
    // condition; the answer is whether another article was reached.
    enum class TOrdem { Codigo, Nome };
    TOrdem Ordem() const { return m_ordem; }
    void SetOrdem(TOrdem ordem) { m_ordem = ordem; }
    bool Ir(TMovimento movimento);

    // The article last scrolled to.
    QVariant LastID, LastCODIGO, LastNOME;

    // ---- what the editors read
    FibDataSet& TabGeral() const { return *m_tabGeral; }
    FibDataSet& Familias() const { return *m_familias; }
    FibDataSet& SubFamilias() const { return *m_subFamilias; }
    ArtigoDefaults Defaults() const;
    int DecimaisQtd() const;
    bool ListaComStock() const;
    // The name of the supplier with that number; empty when none.
    QString NomeFornecedor(const QVariant& id) const;

    // ---- prices. What the user may see (USERS: STK_PRECO_CUSTO, STK_PRECO_VENDA,
    // DOC_LUCRO; null allows), read at every opening: costs and sale prices he may not see
    // are neither read nor written.
    struct TVistaPrecos {
        bool custo = true, venda = true, lucro = true;
        bool operator==(const TVistaPrecos&) const = default;
    };
    const TVistaPrecos& VistaPrecos() const { return m_vista; }
    static QStringList PrecosOcultos(const TVistaPrecos& vista);
    // The three calculations, only while the article is edited or inserted: the net
    // purchase price (two decimals), the margins from the prices and the prices from the
    // margins (the company's profit settings).
    void CalcularPCLiquido();
    void CalcularMargens();
    void CalcularPrecos();
    // The five sale prices with VAT, then without, in that currency (its rate; none or an
    // unknown currency: 1), rounded to the price decimals, as text; empty texts when the
    // article or the VAT rates are not there.
    QStringList PrecosNaMoeda(const QVariant& moeda) const;
    FibDataSet& Ivas() const { return *m_ivas; }

    // ---- record commands
    // The next article bar code of the company (the reason it has none is told); empty
    // when none can be made.
    QString NovoCodigoBarras();
    // A new row copying the article shown but for its number and bar codes (the code
    // stays: it has to be changed before the copy is saved).
    void Duplicar();
    // The article's rows stamped again by their triggers, in one transaction.
    void Sincronizar();
    // The spreadsheet import's target, opened without a row; its rows take a new
    // article's defaults and the code rules.
    FibDataSet& AbrirExcel();
    FibDataSet& Excel() const { return *m_excel; }

    // ---- the article's own lists: equivalent codes, suggested articles, the extra families
    // of both trees, the gallery, notes and attachments (they wait for a saved article).
    static inline const QString kSemCodigo = QStringLiteral("Tem de indicar um código!");
    static inline const QString kProprio = QStringLiteral("Não pode ligar o artigo a ele próprio!");
    FibDataSet& Codigos() const { return Satelite(QStringLiteral("Codigos")); }
    FibDataSet& Sugeridos() const { return Satelite(QStringLiteral("Sugeridos")); }
    FibDataSet& Familias(int arvore) const {
        return Satelite(arvore == 2 ? QStringLiteral("Familias2") : QStringLiteral("Familias1"));
    }
    FibDataSet& Fotos() const { return Satelite(QStringLiteral("Fotos")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    // An equivalent code typed: an article with that code brings its brand and supplier
    // (true); an unknown code brings nothing.
    bool CodigoEquivalente(const QVariant& codigo);
    // The supplier of an equivalence: a known one brings its payment terms, an unknown
    // one is cleared.
    void FornecedorEquivalente(const QVariant& id);
    // A family of that tree (1, 2) added to the article's extra ones; false when the
    // database refused it (nothing is left of it).
    bool AdicionarFamilia(int arvore, const QString& familia);

    // ---- "Características (HTML)": a file's text decoded by its own charset (its byte
    // order mark or meta tag; UTF-8 otherwise). False with the reason when it is too large,
    // does not decode, or holds a character the database cannot keep.
    static constexpr qint64 kMaxHtmlBytes = 8 * 1024 * 1024;
    static bool LerHtml(const QString& ficheiro, QString& texto, QString& problema);

    // ---- the read-only pages and the list of all
    FibDataSet& Stocks() const { return Satelite(QStringLiteral("Stocks")); }
    FibDataSet& Movimentos() const { return Satelite(QStringLiteral("Movimentos")); }
    FibDataSet& Controlo() const { return Satelite(QStringLiteral("Controlo")); }
    FibDataSet& Encomendas() const { return Satelite(QStringLiteral("Encomendas")); }
    FibDataSet& Facturacao() const { return Satelite(QStringLiteral("Facturacao")); }
    FibDataSet& NumSeries() const { return Satelite(QStringLiteral("NumSeries")); }
    FibDataSet& Lotes() const { return Satelite(QStringLiteral("Lotes")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }

    // ---- "Cores e Tamanhos": the article's live references with their stock in the
    // warehouse chosen (0: none), of which only changes are stored; the table grids are
    // made in; the measures of the grid types.
    FibDataSet& Grelhas() const { return Satelite(QStringLiteral("Grelhas")); }
    FibDataSet& ArtigosGrelhas() const { return *m_artigosGrelhas; }
    FibDataSet& TabGrelhasLinhas() const { return *m_tabGrelhasLinhas; }
    // The references read again when they are shown.
    void SetArmazemGrelhas(int armazem);
    int ArmazemGrelhas() const;
    // One reference per colour and size of the article's grid types, in their order.
    void CriarGrelhaAutomatica();
    // Every reference without the bar code the company names (BARCODE_GRELHAS 1 to 3)
    // takes the next article bar code; how many were given. Stops at the first error,
    // which is told; the references are read again either way.
    int CriarCodBarrasGrelhas();

private:
    void seguirArtigo();
    void regrasDaLinha(FibDataSet& ds);
    void lerVistaPrecos();
    void campoAlterado(const QString& field);

    FibDataSet* m_tabGeral = nullptr;
    FibDataSet* m_familias = nullptr;
    FibDataSet* m_subFamilias = nullptr;
    FibDataSet* m_ivas = nullptr;
    FibDataSet* m_excel = nullptr;
    FibDataSet* m_artigosGrelhas = nullptr;
    FibDataSet* m_tabGrelhasLinhas = nullptr;
    TVistaPrecos m_vista;
    bool m_aCopiarEquivalente = false;
    bool m_aCodificarGrelhas = false;
    std::unique_ptr<TArtigo> m_artigo;
    TOrdem m_ordem = TOrdem::Codigo;
};

// The look-up lists of the article windows ("ART_MARCAS", …), defined once per company
// and read again when their table changes.
void DefinirListasArtigos(TMyDM& dm);

} // namespace kv
