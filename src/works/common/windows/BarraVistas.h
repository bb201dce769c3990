#pragma once

// The ribbon's "Vistas" of the works registers and batch entries: "Tipo de Letra" (the
// grids' font, kept per user in an ini file), "Personalizar Colunas" and the automatic
// width and height of the grid last focused, the saved views of the category the works
// grids share (a grid applies only the views saved from it), and, where the window has
// them, "Pré-visualizar" and "Exportar" of the main grid under the window's print and
// export rights.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QFont;
class QMenu;
class TContentForm;
namespace kv::ui {
class TDBGrid;
}

class TBarraVistas : public QObject {
    Q_OBJECT
public:
    struct TConfig {
        // The grid the views, the preview and the export are of; the other grids of
        // the window share its font and the column tools.
        kv::ui::TDBGrid* grelha = nullptr;
        QList<kv::ui::TDBGrid*> outras;
        int categoria = 20030;
        QByteArray identidade;
        // Appended to the user's definitions path ("_RegMovs.ini").
        QString ficheiroFonte;
        // The menu id whose print and export rights are asked.
        int menu = 0;
        bool preVisualizar = true;
        bool exportar = true;
        // The captions of the two toggles and of the views' manager (they differ by window).
        QString larguraAuto = QStringLiteral("Largura automática de colunas");
        QString alturaAuto = QStringLiteral("Altura automática de colunas ");
        QString gerirVistas = QStringLiteral("Gerir estas Vistas");
        // The report title of the preview (the works' or equipment's ID and name).
        std::function<QString()> titulo;
        // Before printing or exporting: every row read, not only the pages shown.
        std::function<void()> carregarTudo;
    };

    TBarraVistas(TContentForm& form, TConfig config);

    // The views saved in the category, read again into "Vistas Guardadas".
    void CarregarVistas();
    // A saved view of this grid applied; any other says "Definições inválidas!".
    bool ApplySavedView(int id);
    bool PreVisualizar();
    bool Exportar(int kind);
    // The user's font file, read into every grid; written back from the main grid.
    QString FicheiroFonte() const;
    void CarregarFonte();
    void GuardarFonte();
    void AplicarFonte(const QFont& font);
    // The grid the column tools act on: the one last focused, else the main grid.
    kv::ui::TDBGrid* GrelhaActiva() const;

    QMenu* Vistas;
    QMenu* VistasGuardadas;
    QMenu* MenuExportar = nullptr;
    QAction *actTipoLetra, *actPersonalizar, *actLarguraAuto, *actAlturaAuto, *actGuardarVista,
        *actGerirVistas;
    QAction* actPreVisualizar = nullptr;

private:
    QList<kv::ui::TDBGrid*> Grelhas() const;
    TContentForm& m_form;
    TConfig m_config;
    QList<QAction*> m_vistas;
    QPointer<kv::ui::TDBGrid> m_activa;
};
