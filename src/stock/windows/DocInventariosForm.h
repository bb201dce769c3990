#pragma once

// The inventory editor: counts of articles per warehouse against their stock. A plain
// save stores the lines that hold something (the others stay on screen); closing drops
// them, stores the counted differences and posts them to stock. Ctrl+F5 takes a closed
// count's stock back; "Lançar em Stocks" posts it again.

#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocBaseForm.h"
#include "platform/data/FilterCriteria.h"
#include "stock/engine/CarregarInventario.h"

#include <QMap>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QMenu;
class QToolButton;
class TCarregarInventario;
class TEntradaRapidaInventario;
class TInventarios;
class TLinhasInventario;
namespace kv::ui {
class TLookupComboBox;
}

class TDocInventariosForm : public TDocBaseForm {
    Q_OBJECT
public:
    explicit TDocInventariosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TDocInventariosForm() override;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    // An inventory touches no current account.
    bool CheckCCBloqueada(bool) override { return true; }
    void EnableDoc(int AEstado) override;
    void CopiarDocumento() override;
    void LancarDocumentoEmObras() override {}
    void LancarDocumentoEmContaCorrente() override {}
    void LancarDocumentoEmBancos() override {}
    // "Lançar em Stocks": posts what a closed count lacks (after a failed posting or a
    // reversal); the engine says when there is nothing to do.
    void LancarDocumentoEmStocks() override;

    // The save: the checks listed together, the confirmation of a new count, the store,
    // and on closing the lines without anything dropped and the postings. False when
    // nothing was stored.
    bool SaveDoc(bool Fechar);
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    TInventarios* Inventario() const;

    // ---- the counting (DocInventariosForm_Linhas.cpp)
    // The batch step of the current line: entered when the article does not know it,
    // else chosen; the line then counts against no stock.
    void CheckForLotes(bool AShowDlg) override;
    // Enter in "Código do Artigo:": true when a line was counted or made (the field is
    // cleared then).
    bool EntradaRapida(const QString& ATexto);
    // The ribbon's "Armazém:" chose a warehouse: every line moves to it (not to the
    // header's own, which changes nothing).
    void EscolherArmazemLinhas(const QVariant& AArmazem);
    // What the count's or the price's cell holds while it is typed, into the line.
    void ValorEmEdicao(const QString& ACampo);
    QLineEdit* edCodigoArtigo = nullptr;

    // ---- many lines at once (DocInventariosForm_Carregar.cpp)
    // "Carregar Artigos": the key picked (none: nothing), its lines loaded; the lines added.
    int CarregarArtigos(TChaveCarga AChave);
    // "Carregar com Filtro": the builder over the article listing (Cancel: nothing).
    int CarregarArtigosFiltro();
    // The pickers of the loads' keys and of the filter (replaced by tests).
    std::function<QVariant(TChaveCarga)> EscolherChave;
    std::function<bool(kv::FilterSql&)> EscolherFiltro;
    // "&Copiar" of the stored count of that key; false (nothing changed) when none.
    bool CopiarDe(const QString& ATipo, const QString& ASerie, int ANumero, int AAno);
    void PesquisarDocumento() override;
    QMenu* CarregarArtigosMenu = nullptr;
    QToolButton* btnCarregarArtigos = nullptr;
    TLinhasInventario* LinhasInventario() const { return m_linhasInv.get(); }

    // The ribbon's "Armazém:": the warehouse new lines take.
    QWidget* ArmazemCabecalho = nullptr;
    QAction* ImportLinhasExcelButton = nullptr;

protected:
    // The stored document read (SkipDoc's steps of this family).
    void LerDocumento() override;
    void LeituraFalhou(int AEstado) override;
    TDocumento* CriarDocumento() override;
    QString SqlBloqueio() const override;
    void MostrarNomes() override;
    bool Gravar(bool AFechar) override;
    void AntesDoNovoDocumento() override;
    void PrepararNovoDocumento() override;
    void MostrarNovoDocumento() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;

private:
    void CriarPaginas();
    void CriarCabecalho();
    void LigarCabecalho();
    void CampoAlterado(const QString& campo);
    void CriarLinhasInventario();
    void LigarLinhasInventario();
    void EsquecerEntradaRapida();
    void CriarCargas();
    bool PodeCarregar();
    int Carregar(const std::function<int(TCarregarInventario&)>& carga);
    std::unique_ptr<TLinhasInventario> m_linhasInv;
    std::unique_ptr<TEntradaRapidaInventario> m_entradaRapida;
    TResultadoLancamentos m_lancamentos;
    QList<std::function<void()>> m_desligar;
};

TDocInventariosForm* GetDocInventariosForm();
void RegisterDocInventariosEditor();
