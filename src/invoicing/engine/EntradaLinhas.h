#pragma once

// Line entry of the document editors, without a window: a code typed or chosen in a
// line becomes an article line (a size/colour reference, a substitute, an alternative or
// equivalent code, an associated article), a line's lots, serial numbers and grid are
// asked for, the entity is checked, an article's prices are read and lines come in from
// a text file. Whatever needs the user (questions go through kv::AskConfirm) reaches the
// caller through the callbacks; an unset one is a dialog that chose nothing.

#include "documents/engine/DocClass.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDocumento;
class TMyDM;
namespace kv {
class DataSet;
}

// The guards that keep one step of line entry from re-entering itself through the
// events its own writes fire.
struct TGuardasLinha {
    bool ProdutoChanged = false;
    bool SearchProdutos = false;
    bool Grelhas = false;
    bool NumSeries = false;
    bool Lotes = false;
    int CurRecID = 0; // LINHA of the line whose code is being resolved
    QString LastLote; // the line's lot after the last lot dialog
};

// The five sale prices of an article, with and without VAT, rounded to the company's
// price decimals; `encontrado` false when the article is unknown.
struct TPrecosArtigo {
    bool encontrado = false;
    int decimais = 2;
    double comIva[5] = {0, 0, 0, 0, 0};
    double semIva[5] = {0, 0, 0, 0, 0};
};

// What an import of lines did: lines taken, and the file lines (from 1) refused.
struct TImportacaoLinhas {
    int importadas = 0;
    QList<int> recusadas;
    QStringList mensagens; // why, one per refused line ("Linha 3: …")
    QString erro;          // the file itself was refused (too large, say)
};

class TEntradaLinhas {
public:
    TEntradaLinhas(TMyDM& dm, TDocumento& documento, TGuardasLinha& guardas);

    // The clients' editor (sale units and VAT) or the suppliers'.
    bool ModoClientes = true;
    // The kinds of composite article (TipoCompostoBit) whose components a code typed in a
    // line brings as child lines; none by default.
    TSetTipoComposto CompostosExpandidos = 0;
    // The entity rule of the families outside invoicing: an id below 0 is no entity, even
    // where the type takes a one-off customer (DOC_ACG only lets an empty entity pass).
    bool EntidadeNegativaRecusada = false;
    // A count: the serial numbers found are asked for, never made by the article's counter.
    bool SeriesContadas = false;

    // ---- what the window supplies
    // The article of an alternative / equivalent code; empty when none.
    std::function<QString(const QString&codigo)> ResolverAlternativo, ResolverEquivalente;
    // The article picker: the chosen article's code, empty when nothing was chosen.
    std::function<QString(const QString& codigo, const QVariant& armazem)> EscolherArtigo;
    // The quantity formula over A, B and C; true on OK.
    std::function<bool(const QString& formula, double& resultado, double& a, double& b, double& c)>
        EditarFormula;
    // The lot of an incoming purchase line / the choice of a lot (its cost in custo).
    std::function<bool(bool mostrar)> LoteEntrada;
    std::function<bool(bool mostrar, double& custo)> LoteSaida;
    // The line's serial numbers: chosen or typed (their mean cost in custo), or shown.
    std::function<bool(bool entrada, bool mostrar, double& custo)> NumerosSerie;
    std::function<void()> MostrarNumerosSerie;
    // The grid of a line: the new total quantity, -1 when nothing is to change.
    std::function<double(const QString& artigo, int linha, const QVariant& armazem, const QVariant& vendedor,
                         bool soLeitura)>
        EditarGrelha;
    // The reason of a VAT exemption, edited in the line's field; true on OK.
    std::function<bool(const QString& campo, const QString& caption)> EditarTexto;
    // The line's article was filled (the window shows its stock).
    std::function<void()> LinhaPreenchida;
    // A filled line shows its amounts at once; a load that sets each line's quantity after
    // the fill calculates it once then instead.
    bool CalcularAoPreencher = true;
    // Around many line writes: the window holds its view's repaint.
    std::function<void(bool inicio)> ActualizacaoVista;

    // ---- a code in the current line
    // True when the line got an article (an inactive one shows "Artigo Inactivo!!" with
    // no code); nothing unless the line is edited and no other code is being resolved.
    virtual bool ProdutoChanged(const QString& codigo, bool pesquisaForcada);
    bool ResolverCodigoLinha(const QString& codigo, bool pesquisaForcada);
    // Fills the line (ARecNo, or the current one) from the article the article table
    // stands on; false for an inactive article or a line not edited.
    bool PreencherLinhaArtigo(int recNo = -1);
    // The picker for the current line: the article's code, empty when nothing was chosen.
    QString SearchProdutos(const QString& codigo, const QVariant& armazem);

    // ---- the line's lots, serial numbers and grid
    void CheckForLotes(bool mostrar);
    void CheckForNumSeries(bool mostrar);
    void VerNumSeries();
    void CheckForGrelhas();
    // The exemption reason of the line's VAT, filled from the rate when empty.
    void EditarMotivoIsencaoIVA();

    // ---- the entity
    // False for a client whose account is blocked in a document that takes stock out or
    // debits the account, unless the document is written to a one-off name.
    bool CheckCCBloqueada(bool mostrar);
    // False when the type asks for an entity and none is given yet (or, with
    // EntidadeNegativaRecusada, the one given is below 0).
    bool CheckEntidadeIndicada(bool mostrar);

    TPrecosArtigo PrecosArtigo(const QString& codigo);

    // ---- lines from a text file
    // One line per document line: code, quantity, price, warehouse, separated by commas
    // (or blanks), quoted with '"'; "." or "," as the decimal separator. The price goes in
    // only when the user may change prices on this type, the warehouse only when lines may
    // change warehouse. Lines that could not be taken are listed with the reason; the
    // lines taken are calculated, and so are the document's totals.
    TImportacaoLinhas ImportarLinhas(const QByteArray& conteudo);
    // The quantity formula of the article the article table stands on, over the current
    // row's measures (of `tabela`, the lines when null); true when the dialog gave a result
    // (the row's measures took it).
    bool PassoFormula(kv::DataSet* tabela = nullptr);
    TGuardasLinha& Guardas() { return m_guardas; }
    // The fields of one file line.
    static QStringList CamposDaLinha(const QString& linha);
    // The largest file the import reads, and the most lines it takes from one.
    static constexpr qint64 kTamanhoMaximo = 16 * 1024 * 1024;
    static constexpr int kLinhasMaximo = 10000;

    static constexpr const char* kNaoEncontrado = "PRODUTO NÃO ENCONTRADO!";
    static constexpr const char* kNaoExistente = "PRODUTO NÃO EXISTENTE!";

    virtual ~TEntradaLinhas() = default;

protected:
    TMyDM& m_dm;
    TDocumento& m_doc;
    TGuardasLinha& m_guardas;

private:
    void LimparLinha(const QString& codigo);
    void LinhaAssociada(const QString& associado);
};
