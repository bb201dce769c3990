#pragma once

// The composite-article card's data: the composite and aggregate articles, the
// components of the current one and the rules that fill a component row.

#include "core/rights/engine/Acessos.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TMyDM;

namespace kv {
class DataSet;
class FibDataSet;
class Field;
class LookupList;
} // namespace kv

// The menu id of the articles: the card opens and edits components with its rights.
inline constexpr int kMenuFichaCompostos = 10400;

// An article as a component: what filling a row and choosing a unit read of it.
struct TArtigoComponente {
    QString Codigo;
    QString Nome;
    bool Inactivo = false;
    QString UnidadeId;
    QString Unidades[3];
    double Factores[3] = {0, 0, 0};
    double PrecoCusto = 0;
};

// The factor of `unidade` for the article: that of UNIDADE1, 2 or 3 (first match);
// 1 for an empty unit, a unit the article does not have or a factor of 0.
double FactorUnidade(const QString& unidade, const TArtigoComponente& artigo);

// A row's derived columns: QTD_TOTAL = QTD x QTD_FACTOR (in the component's base
// unit) and TOTAL = QTD x PRECO (PRECO is per chosen unit), as the cost procedure
// sums them.
struct TTotaisComponente {
    double QtdTotal = 0;
    double Total = 0;
};
TTotaisComponente TotaisComponente(double qtd, double factor, double preco);

class TFichaCompostos : public QObject {
    Q_OBJECT
public:
    static const QString ProdutoNaoExistente; // "PRODUTO NÃO EXISTENTE!"
    static const QString ArtigoInactivo;      // "Artigo Inactivo!!"
    // The lists the grid shows "TIPO PREÇO", "UNIDADE" and "INDEXAR?" through.
    static const QString ListaTiposPreco;
    static const QString ListaUnidades;
    static const QString ListaSimNao;

    explicit TFichaCompostos(TMyDM& dm, QObject* parent = nullptr);
    ~TFichaCompostos() override;

    // The article picker: given a code prefix, the chosen code (empty: none chosen).
    using Picker = std::function<QString(const QString& prefixo)>;
    void SetPicker(Picker picker) { m_picker = std::move(picker); }

    // Opens the units, the composite list and the components; false (nothing open)
    // without the access right or when a data set cannot be opened.
    bool Open();
    void Close();
    bool IsOpen() const;

    kv::FibDataSet& Compostos() const { return *m_compostos; }
    kv::FibDataSet& Componentes() const { return *m_componentes; }
    kv::FibDataSet& Unidades() const { return *m_unidades; }
    QString CodigoActual() const;
    QString NomeActual() const;

    // Positions the composite list on `codigo`; false when no composite has it.
    bool LocateComposto(const QString& codigo);
    // Makes the article a composite (TIPO_COMPOSTO 1), committed at once, and positions
    // the list on it. Needs the change right; false when refused or not done.
    bool TornarComposto(const QString& codigo);
    // The database computes the current composite's cost from its components; the
    // composite's row and its components are read again. False on failure.
    bool AplicarPrecoCusto();

    // The article with that code, else alternative code, else bar code 1.
    std::optional<TArtigoComponente> ProcurarArtigo(const QString& texto) const;
    // The code column's picker on the row being edited: needs the create right; a
    // chosen article fills the row. True when one was chosen.
    bool EscolherComponente(const QString& prefixo);

private:
    kv::FibDataSet* novo(const QString& name, const QString& sql);
    void abrirComponentes();
    void novoComponente(kv::DataSet& ds);
    void campoAlterado(kv::Field& field);
    void resolverCodigo(const QString& texto);
    void preencher(const TArtigoComponente& artigo);
    void aplicarUnidade();
    void calcularTotais();
    void carregarUnidades();

    TMyDM& m_dm;
    TUserAcessos m_rights;
    Picker m_picker;
    kv::FibDataSet* m_compostos;
    kv::FibDataSet* m_componentes;
    kv::FibDataSet* m_unidades;
    // Set while the program writes the row's fields: a code written then is not looked up.
    bool m_preenchendo = false;
};
