#pragma once

#include "output/agenda/engine/AgendaVistas.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QPainter;

// The agenda's calendar: paints the layout the engine gives for the view shown (time grid,
// month, year, planning) and turns drags, double-clicks and Delete into the window's calls.
class TAgendaVista : public QWidget {
    Q_OBJECT
public:
    explicit TAgendaVista(QWidget* parent = nullptr);

    struct TDados {
        kv::agenda::TipoVista vista = kv::agenda::TipoVista::Dia;
        kv::agenda::Agrupamento grupo = kv::agenda::Agrupamento::PorUtilizador;
        QDate ancora;
        QVector<kv::agenda::TOcorrencia> ocorrencias;
        QVector<int> utilizadores; // the users of the page shown, in order
        QHash<int, QString> nomes;
        QHash<int, int> cores;       // TITLECOLOR by user
        QHash<QDate, QString> feriados;
        QTimeZone zona = QTimeZone::systemTimeZone();
    };
    void Definir(TDados dados);
    const TDados& dados() const { return m_dados; }
    const kv::agenda::TGrelha& grelha() const { return m_grelha; }
    const QVector<kv::agenda::TCelulaMes>& mes() const { return m_mes; }
    const QVector<kv::agenda::TLinhaPlaneamento>& planeamento() const { return m_planeamento; }

    // Moves and resizes: the occurrence, its new times (UTC), and the users of the columns
    // it left and reached.
    std::function<void(int ocorrencia, const QDateTime& inicio, const QDateTime& fim, int de, int para)> mover;
    // A double-click: an occurrence, or -1 with the free slot's start and the column's user.
    std::function<void(int ocorrencia, const QDateTime& inicio, int userId)> editar;
    std::function<void(int ocorrencia)> apagar;
    // A day chosen in the month or the year.
    std::function<void(const QDate& dia)> abrirDia;

    int seleccionada = -1; // occurrence

    // Where things are painted, for the preview and the tests.
    QRect RectDaCaixa(const kv::agenda::TCaixa& c) const;
    QPoint PontoDe(int coluna, int minuto) const;
    // The time grid's header and all-day band: where its first step starts.
    int TopoGrelha() const;
    // Lines of events a month cell takes at the widget's height.
    int LinhasPorCelula() const;
    void Pintar(QPainter& p, const QRect& area);
    // The time grid's height, 15-minute rows.
    static constexpr int kAlturaPasso = 12;
    static constexpr int kInicioTrabalho = 8 * 60, kFimTrabalho = 20 * 60;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Dispor();
    bool Grelha() const;
    int LarguraColuna(const QRect& area) const;
    // The column and the minute (on the step) under a point; false outside the grid.
    bool Celula(const QPoint& p, int& coluna, int& minuto) const;
    int CaixaEm(const QPoint& p, bool* borda = nullptr) const;
    QColor CorDoUtilizador(int userId) const;
    void PintarGrelha(QPainter& p, const QRect& area);
    void PintarMes(QPainter& p, const QRect& area);
    void PintarAno(QPainter& p, const QRect& area);
    void PintarPlaneamento(QPainter& p, const QRect& area);
    void PintarEvento(QPainter& p, const QRect& r, const kv::agenda::TOcorrencia& o, int userId);

    TDados m_dados;
    kv::agenda::TGrelha m_grelha;
    QVector<kv::agenda::TCelulaMes> m_mes;
    QVector<kv::agenda::TLinhaPlaneamento> m_planeamento;
    QSet<QDate> m_ocupados;
    QRect m_area; // where the last paint went
    int m_fixo = 0; // how far the view is scrolled: the header is painted there
    // A drag under way: the box, whether its edge, and where it started.
    int m_arrasto = -1;
    bool m_borda = false;
    QPoint m_origem;
    int m_deltaMin = 0, m_colunaAlvo = -1;
};

// A stored colour (red in the low byte) as a QColor; invalid for -1.
QColor CorGuardada(int cor);
QColor CorDaEtiqueta(int cor);
