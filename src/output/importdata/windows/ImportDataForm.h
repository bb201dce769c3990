#pragma once

#include "output/importdata/engine/ImportData.h"

#include <QDialog>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::db {
class Transaction;
}

// "Importação de Dados": a three-page wizard that copies the rows of an outside source
// into one of the program's tables in the caller's transaction, committed on "Terminar"
// and rolled back on "Cancelar" or closing.
class TImportDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportDataForm(QWidget* parent = nullptr);
    ~TImportDataForm() override;

    // True when the wizard ended with "Terminar". Nothing is shown for an empty table
    // name or a table the import does not serve.
    bool Execute(const QString& ATableName, kv::db::Transaction* ATransaction);

    // The dialogs the wizard opens for files, an ODBC connection and a password; tests
    // put their own. An empty answer: nothing chosen.
    struct Dialogs {
        std::function<QString(QWidget* parent, const QString& title, const QString& filter, bool save)> file;
        std::function<QString(QWidget* parent, const QString& current)> odbc;
        std::function<QString(QWidget* parent, const QString& database)> password;
    };
    static Dialogs SetDialogs(Dialogs dialogs);

    // ---- page 1 "Configuração da Origem"
    QStackedWidget* pages = nullptr;
    QComboBox* cbTipoOrigem = nullptr;
    QLineEdit* edtLigacao = nullptr;
    QPushButton* btnLigacao = nullptr;
    QPushButton* btnRecarregar = nullptr;
    QListWidget* lstTabelas = nullptr;
    QComboBox* cbFormato = nullptr;
    QGroupBox* gbFirebird = nullptr;
    QLineEdit* edtServidor = nullptr;
    QLineEdit* edtUtilizador = nullptr;
    QLineEdit* edtPassword = nullptr;
    QComboBox* cbCharSet = nullptr;
    QLineEdit* edtRole = nullptr;
    QGroupBox* gbTexto = nullptr;
    QCheckBox* chkCabecalho = nullptr;
    QCheckBox* chkAspas = nullptr;
    QRadioButton* rbVirgula = nullptr;
    QRadioButton* rbPontoVirgula = nullptr;
    QRadioButton* rbTab = nullptr;
    QRadioButton* rbOutro = nullptr;
    QLineEdit* edtOutro = nullptr;
    // ---- page 2 "Configuração do Destino"
    QTreeWidget* tvDestino = nullptr;
    QTreeWidget* tvOrigem = nullptr;
    QPushButton* btnLigar = nullptr;
    QPushButton* btnDesligar = nullptr;
    QPushButton* btnLimpar = nullptr;
    // ---- page 3 "Importação de Dados"
    QPushButton* btnIniciar = nullptr;
    QPlainTextEdit* memResultados = nullptr;
    // ---- buttons
    QPushButton* btnAnterior = nullptr;
    QPushButton* btnProximo = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnGuardarPerfil = nullptr;
    QPushButton* btnCarregarPerfil = nullptr;

    void Proximo();
    void Anterior();
    void RecarregarTabelas();
    void EscolherLigacao();
    // Links the selected destination field to the selected source field.
    void Ligar();
    void Desligar();
    void LimparLigacoes();
    void IniciarImportacao();
    void GuardarPerfil();
    void CarregarPerfil();

    // The state the pages follow.
    int LinkedFieldsCount() const { return m_linkedCount; }
    bool CanDoImport() const { return m_canDoImport; }
    QList<kv::importdata::TImportLink> Links() const;
    kv::importdata::TSourceSettings SourceSettings() const;
    const QList<kv::importdata::TImportField>& DestinationFields() const { return m_dest; }
    const QList<kv::importdata::TImportField>& SourceFields() const { return m_source; }
    // Links the destination field to the source field, both by name; false when either
    // is missing.
    bool LinkByName(const QString& dest, const QString& source);

public slots:
    void done(int result) override;

private:
    QWidget* buildSourcePage();
    QWidget* buildRelationsPage();
    QWidget* buildImportPage();
    void sourceKindChanged();
    void showPage(int page);
    void reloadRelations();
    void setLink(int destPos, const QString& sourceName, int sourcePos);
    void drawDestination(int destPos);
    QString chosenTable() const;
    void applySettings(const kv::importdata::TSourceSettings& s);

    QString m_table;
    kv::db::Transaction* m_tr = nullptr;
    bool m_reloadRelations = true;
    bool m_canDoImport = false;
    bool m_doImportActive = false;
    int m_linkedCount = 0;
    QList<kv::importdata::TImportField> m_dest;
    QList<kv::importdata::TImportField> m_source;
    struct Link {
        QString sourceName;
        int sourcePos = -1;
    };
    QVector<Link> m_links;
};

// The wizard, made on first use and kept for the run of the program; null when it
// cannot be made.
TImportDataForm* CreateImportDataForm();

// Installs the wizard as the core's data importer.
void RegisterImportData();
