#pragma once

#include "core/forms/windows/ContentFormBase.h"

#include <QMap>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
namespace kv {
class TCfgDoc;
}
namespace kv::ui {
class TDBGrid;
class TLookupComboBox;
} // namespace kv::ui

// "Configuração de Documentos": the document types with their postings, editor options,
// stock rules, printing, point of sale, number counters and authorised users, and the
// list of every type by category.
class TCfgDocForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TCfgDocForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TCfgDoc& Dados() const { return *m_dados; }

    // From its command: the first type.
    bool Execute() { return TContentBaseForm::Execute(QVariant()); }
    using TContentBaseForm::Execute;

    void SetupView() override;
    bool OpenData() override;

    // The category's report lists and what it enables, the stock rules, the counters.
    void AplicarCategoria();
    void AplicarStocks();
    void AplicarNumeradores();
    // "*": the sign given to the type's documents already made.
    void AplicarSinal();
    // The generic client's button: the customer picker, while the type is edited.
    void EscolherClienteGenerico();

    // The editors of the type by column, and their captions.
    QWidget* Editor(const QString& field) const { return m_editores.value(field); }

    QTabWidget* pcTipo = nullptr;
    QToolButton* btnSinal = nullptr;
    kv::ui::TDBGrid* SeriesGrid = nullptr;
    kv::ui::TDBGrid* UtilizadoresGrid = nullptr;
    kv::ui::TDBGrid* TodosGrid = nullptr;

private:
    void buildGeral(QWidget* page);
    void buildDiversos(QWidget* page);
    void buildImpressao(QWidget* page);
    void buildPOS(QWidget* page);
    void buildNumeradores(QWidget* page);
    void buildUtilizadores(QWidget* page);
    void activar(const QString& field, bool enabled);
    void lerFormularios(const QString& lista, int tipo, const QStringList& campos);

    kv::TCfgDoc* m_dados;
    QMap<QString, QWidget*> m_editores;
    QMap<QString, QLabel*> m_legendas;
};

void RegisterCfgDoc();
