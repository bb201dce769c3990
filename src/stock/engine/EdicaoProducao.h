#pragma once

// What the production editor decides while a production is typed in, without a window:
// the product chosen in its box, the quantity and unit of the product, the client shown
// beside its key, the labour rows' defaults and span, and when the serial numbers of
// the product and of a component are asked for. Whatever needs the user reaches the
// caller through the callbacks; an unset one is a dialog that chose nothing.

#include <QString>
#include <QVariant>
#include <functional>

class TProducao;
class TRegrasLinhasStock;

// What a product code did to the header and what the product box shows now.
struct TProdutoEscolhido {
    enum class Tipo {
        Inalterado, // not edited, no code, or the code the header holds already
        Artigo,
        Referencia, // a size/colour reference of an article
        Desconhecido
    };
    Tipo tipo = Tipo::Inalterado;
    QString nome;              // the name box's text (a space before the name)
    bool qtdSoLeitura = false; // a grid article takes its quantity from its grid
    bool qtdDecimais = true;   // the article's quantities take decimals
    int componentesAcrescentados = 0;
};

// The client as the header shows it: the name box and the window's caption.
struct TClienteMostrado {
    QString nome, titulo;
    bool inactivo = false, emFalta = false;
};

class TEdicaoProducao {
public:
    explicit TEdicaoProducao(TProducao& producao);

    static constexpr const char* kClienteInactivo = "ENTIDADE INACTIVA!";
    static constexpr const char* kClienteEmFalta = "ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!";

    // The product's serial numbers are made, not asked, when it enters (the article's
    // automatic numbering; set when the product is chosen).
    bool AutoNumSeriesProduto = false;

    // ---- what the window supplies
    // The serial numbers of the product (the header's row) / of the current component
    // line: chosen or typed, the dialog shown when `mostrar`; true on OK, the mean value
    // of the numbers chosen in `custo`.
    std::function<bool(bool entrada, bool mostrar)> NumerosSerieProduto;
    std::function<bool(bool entrada, bool mostrar, double& custo)> NumerosSerieComponente;
    // The numbers only shown (a production not being changed).
    std::function<void()> MostrarNumerosSerieProduto, MostrarNumerosSerieComponente;
    // Around writes to many lines: the window holds its grid's repaint.
    std::function<void(bool inicio)> ActualizacaoVista;

    // ---- the product
    // The code typed or chosen in the product box, while the header is being changed.
    // An article resets the product (quantity 1, its unit, its serial and grid flags),
    // appends its components after the lines there are and asks for the product's serial
    // numbers without a dialog; a size/colour reference takes its article, size and
    // colour; anything else clears the product.
    TProdutoEscolhido ArtigoProduzirChanged(const QString& codigo);
    // The name box's text for the product the header holds.
    QString NomeDoProduto() const;
    // Whether the quantity box is read-only and takes decimals for the header's product.
    bool QuantidadeSoLeitura() const;
    bool QuantidadeDecimal() const;
    // "Quantidade:" changed: the total quantity, then every component line recalculated
    // (a line that fails keeps what it had). The totals follow at the next recalculation.
    void QuantidadeAlterada();
    // "Un.:" changed: the factor and the total quantity only.
    void UnidadeAlterada();

    // ---- the components' warehouse
    // The ribbon's "Armazém:": every component line moves to it through the stock line
    // rules (refused for the product's own warehouse); the serial numbers and batches of
    // a line that moved were chosen in the other warehouse and go.
    bool MudarArmazem(TRegrasLinhasStock& regras, const QVariant& armazem);

    // ---- the client
    // The client of CLIENTE_PK given to the document and shown: its name, or why not.
    TClienteMostrado MostrarCliente(const QString& tituloJanela);

    // The client beside `pk` in the client list (0 the first, 1 the one before, 2 the one
    // after, 3 the last); without a client, the first; at either end, `pk` itself.
    QString ClienteVizinho(const QString& pk, int direccao) const;

    // ---- labour rows
    // A new labour row: the header's technician, today from 00:00 to 00:00, nothing to pay.
    void NovaLinhaTempo();

    // ---- serial numbers
    // Whether a step asks for numbers: the product enters when D is 1, a component when
    // D is -1; automatic numbers of what enters are made, not asked.
    static bool PedeNumSeries(bool produto, int delta, bool autoNumSeries);
    // The product's numbers: after it was chosen (no dialog) or from its box's button
    // (the dialog; only shown when the production is not being changed).
    void NumSeriesProduto(bool mostrar);
    // The current component's numbers: after a post (no dialog) or from the line command
    // (the dialog; only shown when the production is not being changed). A line that
    // takes its cost from its numbers takes their mean value.
    void NumSeriesComponente(bool mostrar);

private:
    bool Editando() const;
    void LimparDetalhesProduto();

    TProducao& m_doc;
    bool m_numSeries = false, m_cliente = false;
};
