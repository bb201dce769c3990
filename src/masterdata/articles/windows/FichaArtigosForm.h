#pragma once

#include "core/forms/windows/ContentFormBase.h"
#include "documents/engine/Grelhas.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TLookupField;
class TPictureField;
class TTreePopupField;
class TGrelhasBandedView;
class QAction;
namespace kv {
class FibDataSet;
class TFichaArtigos;
} // namespace kv
namespace kv::ui {
class TDBGrid;
class TLookupComboBox;
class TRecordLayout;
} // namespace kv::ui

// "Artigos (Ficha de Artigos)": the record window of an article and its price row, the
// pages of what is booked on it, the steps to its neighbours by code or by name, the
// article picker and the list of all articles. One per company, kept between openings.
class TFichaArtigosForm : public TContentBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 10400;

    explicit TFichaArtigosForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaArtigos& Dados() const { return *m_dados; }

    // From its command: the article shown stays, else the first by code.
    bool Execute() { return ExecuteCodigo(QString()); }
    // A text is the article's code, a number its ID.
    bool Execute(const QVariant& key) override;
    bool ExecuteModal(const QVariant& key) override;
    // The article with that code; an empty code keeps the one shown, else the first.
    bool ExecuteCodigo(const QString& codigo);
    // The article with that number; a negative one is an empty code.
    bool ExecuteID(const QVariant& id);

    bool OpenData() override;
    void CloseData() override;
    bool LocateRecord(const QVariant& keyField, const QVariant& value) override;

    // The steps, by code or by name; at either end the article shown stays.
    void IrPrimeiro();
    void IrAnterior();
    void IrProximo();
    void IrUltimo();
    // What a double-click on "Código" (0) or "Nome" (1) does.
    void SetOrdem(int ordem);

    // Copies the article but for its number and bar codes (with the create right and the
    // user's Yes); the code has to change before the copy is saved.
    void DuplicateRecord() override;
    // The buttons of the fields: the next article bar code into an empty code or bar
    // code; the supplier picker; the article picker into an article field; a web address
    // (http and https only).
    void GerarCodigoBarras(const QString& field);
    void EscolherFornecedor();
    void EscolherArtigo(const QString& field);
    void AbrirWeb(const QString& field);
    // "Contexto": the imports (create right) and the synchronisation mark.
    void ImportarExcel();
    void Sincronizar();
    // "Preços": the ten prices in the chosen currency; what the user may see.
    void ActualizarPVPMoeda();
    void AplicarPermissoesPrecos();

    // The editors by their column.
    TLookupField* Campo(const QString& field) const;
    TTreePopupField* Familia(int nivel) const { return nivel == 1 ? m_familia1 : m_familia2; }

    QLabel* lblCodigo = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblNomeFornecedor = nullptr;
    QTabWidget* pcMainID = nullptr;
    QTabWidget* pcMainIDGeral = nullptr;
    QMenu* mnuTabelas = nullptr;
    QWidget* tsPrecos = nullptr;
    QWidget* gbCustos = nullptr;
    QWidget* gbVendas = nullptr;
    kv::ui::TLookupComboBox* PVPMoedaLookupCombo = nullptr;
    QLineEdit* lblPVP[10] = {}; // five with VAT, then five without
    QAction* actCalcPCLiquido = nullptr;
    QAction* actCalcMargens = nullptr;
    QAction* actCalcPrecos = nullptr;
    QAction* actImportarExcel = nullptr;
    QAction* actSincronizar = nullptr;
    // The captions of the user fields, by column ("USER2C" …).
    QString CaptionUtilizador(const QString& field) const;
    kv::ui::TDBGrid* CodigosGrid = nullptr;
    kv::ui::TDBGrid* SugeridosGrid = nullptr;
    kv::ui::TDBGrid* FamiliasGrid[2] = {};
    kv::ui::TDBGrid* NotasGrid = nullptr;
    kv::ui::TDBGrid* AnexosGrid = nullptr;
    // "Adicionar Família" (kind 3 or 4 of the coded trees) and "Remover Família" of
    // either tree (1, 2).
    void AdicionarFamilia(int arvore);
    void RemoverFamilia(int arvore);
    kv::ui::TDBGrid* ControloGrid = nullptr;
    kv::ui::TDBGrid* FacturacaoGrid = nullptr;
    kv::ui::TDBGrid* EncomendasGrid = nullptr;
    kv::ui::TDBGrid* NumSeriesGrid = nullptr;
    kv::ui::TDBGrid* LotesGrid = nullptr;
    // A double-click on a serial number or a lot: its card, on this article.
    void AbrirNumSerie();
    void AbrirLote();
    // Pictures: the main photo, the quick button's, the gallery's current row.
    TPictureField* imgFOTO = nullptr;
    TPictureField* imgPOS_IMAGEM = nullptr;
    TPictureField* imgGaleria = nullptr;
    kv::ui::TDBGrid* GaleriaGrid = nullptr;
    void CarregarFotoDeFicheiro();
    // "Características (HTML)": the source text in place; its editor, a file's text
    // (decoded by its charset), the source in a dialog. Storing needs the change right.
    QPlainTextEdit* meCaracteristicas = nullptr;
    void EditorHtml();
    void ImportarHtml();
    void VerCodigoFonte();
    // The HTML file dialog; tests put their own. Returns the previous one.
    using HtmlFileChooser = std::function<QString(QWidget* parent)>;
    static HtmlFileChooser SetHtmlFileChooser(HtmlFileChooser chooser);
    // "Cores e Tamanhos": the grid with the stock of the warehouse chosen, the list of
    // the references (changed in place) and the bar "Grelhas".
    QWidget* tsGrelhas = nullptr;
    QTabWidget* pcGrelhas = nullptr;
    kv::ui::TLookupComboBox* lcbArmazemGrelhas = nullptr;
    kv::ui::TDBGrid* GrelhasGrid = nullptr;
    kv::ui::TDBGrid* StkGrelhasListDBGrid = nullptr;
    TGrelhasBandedView* GrelhasBandedView = nullptr;
    TGrelhas* Grelha = nullptr;
    QAction* actAdicionarCor = nullptr;
    QAction* actAdicionarTamanho = nullptr;
    QAction* actRemoverCor = nullptr;
    QAction* actRemoverTamanho = nullptr;
    QAction* actEliminarGrelha = nullptr;
    QAction* actCriarCodBarras = nullptr;
    // The grid shown for the article and warehouse, read only when either changed and the
    // page is shown; an article with no grid yet is asked how to make one.
    void CarregarGrelha();
    // The bar's commands, each with its right and question; the grid is read again.
    void AdicionarMedida(TGrelhasTipoMedida tipo);
    void RemoverMedida(TGrelhasTipoMedida tipo);
    void EliminarGrelha();
    void CriarCodBarrasGrelhas();
    void ArmazemGrelhasAlterado();
    // The reference card on that reference of the article.
    void AbrirReferenciaGrelha(const QString& referencia);
    kv::ui::TDBGrid* StocksGrid = nullptr;
    kv::ui::TDBGrid* MovimentosGrid = nullptr;
    kv::ui::TDBGrid* TodosGrid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool abrir(const std::function<void()>& preparar, bool modal);
    void buildGeral(QWidget* page);
    void buildPrecos(QWidget* page);
    void buildLogistica(QWidget* page);
    void buildUtilizador();
    void buildPOS(QWidget* page);
    void buildFamilias();
    void buildGaleria();
    void buildHtml();
    void buildGrelhas();
    // After a command on the grid: the list and the grid read again.
    void grelhaAlterada();
    // The article put into edit for a command that changes it (change right); false when
    // it may not be.
    bool editarArtigo();
    static HtmlFileChooser& htmlChooser();
    // The article picker into the CODIGO of a list's row being edited.
    void EscolherCodigo(kv::FibDataSet& lista);
    void buildTabelasMenu();
    void mostrarFornecedor();
    // The cost and price columns of the read-only grids the user may not see.
    void ocultarColunasPrecos();
    // The family trees built again (their tables read again first when `reler`).
    void carregarFamilias(bool reler);

    kv::TFichaArtigos* m_dados;
    QList<TLookupField*> m_campos;
    TTreePopupField* m_familia1 = nullptr;
    TTreePopupField* m_familia2 = nullptr;
    QStringList m_camposUtilizador;
    QList<QAction*> m_accoesFamilias;
    QSet<QString> m_colunasOcultas; // "grid.COLUMN" hidden for the user's options
    QString m_lastGrelhasCodigo;    // the article and warehouse the grid was last read for
    int m_lastGrelhasArmazem = 0;
};

void RegisterFichaArtigos();
