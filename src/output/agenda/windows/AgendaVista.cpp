/*
 * Draws the calendar's views and turns mouse and key gestures into calls of the handlers mover,
 * editar, apagar and abrirDia. Definir takes the data, Dispor lays it out for the view in one of
 * m_grelha, m_mes, m_ocupados or m_planeamento, and the painting and the hit tests then read that
 * layout. The grid, month and planning layouts hold indexes into m_dados.ocorrencias, so new
 * occurrences have to come in through Definir. Positions are worked out against m_area, which
 * Pintar points at the rectangle being painted and the mouse methods set back to the widget. No
 * event is changed here: a finished drag shows only once the owner supplies new data.
 */
#include "output/agenda/windows/AgendaVista.h"

#include <QKeyEvent>
#include <algorithm>
#include <iterator>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

using namespace kv::agenda;

namespace {

// Painting, RectDaCaixa, PontoDe and Celula all start the columns after this width, so what is
// drawn and what the mouse hits stay aligned.
constexpr int kMargem = 48;    // the hours' column
constexpr int kLinhaTopo = 18; // a header line
constexpr int kLinhaBanda = 18;
// The height of one event line, in the month cells and in the planning rows alike.
constexpr int kLinhaMes = 16;
constexpr int kPassosDia = 24 * 60 / kPassoMinutos;

// Multiplies before dividing, so minutes that are not a whole number of steps still get their
// share of pixels.
int Px(int minutos) {
    return minutos * TAgendaVista::kAlturaPasso / kPassoMinutos;
}

} // namespace

// The red component is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. A negative
// value gives an invalid colour, which CorDoUtilizador takes as "none set".
QColor CorGuardada(int cor) {
    if (cor < 0) return {};
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

// Labels 0 to 8 pick from the table; a number outside it, negative ones included, gets the pale
// cream of an unlabelled event.
QColor CorDaEtiqueta(int cor) {
    static const QColor cores[] = {QColor(0xF0, 0x9A, 0x9A), QColor(0x9A, 0xC0, 0xF0), QColor(0xB8, 0xE0, 0x9A),
                                   QColor(0xF0, 0xE0, 0x8A), QColor(0xE0, 0x9A, 0xE0), QColor(0x9A, 0xE0, 0xE0),
                                   QColor(0xF0, 0xC0, 0x8A), QColor(0xC8, 0xB0, 0xF0), QColor(0xC8, 0xC8, 0xC8)};
    if (cor < 0 || cor >= int(std::size(cores))) return QColor(0xFF, 0xFF, 0xF4);
    return cores[cor];
}

TAgendaVista::TAgendaVista(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AgendaVista"));
    // Without keyboard focus the widget would not receive the Delete key that keyPressEvent
    // handles.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Selection and drag are indexes into the data being replaced, so both are dropped before the new
// layout is made.
void TAgendaVista::Definir(TDados dados) {
    m_dados = std::move(dados);
    seleccionada = -1;
    m_arrasto = -1;
    Dispor();
}

// Tells the scrolling time grid from the views that fit the window. Dispor and Pintar reach the
// same three views through their default branch, so a new TipoVista value has to be considered in
// all three places.
bool TAgendaVista::Grelha() const {
    const TipoVista v = m_dados.vista;
    return v == TipoVista::Dia || v == TipoVista::SemanaTrabalho || v == TipoVista::Semana;
}

// Rebuilds the layout of the current view from m_dados. All four layouts are emptied first, so
// nothing of the previous view can be hit or painted; CaixaEm, for example, finds no box outside
// the time grid because m_grelha is empty there.
void TAgendaVista::Dispor() {
    const QVector<QDate> dias = DiasDaVista(m_dados.vista, m_dados.ancora).lista();
    m_grelha = {};
    m_mes.clear();
    m_planeamento.clear();
    m_ocupados.clear();
    switch (m_dados.vista) {
    case TipoVista::Mes:
        // The number of event lines per cell comes from the widget's height, which is why
        // resizeEvent lays the month out again.
        m_mes = DisporMes(m_dados.ocorrencias, m_dados.ancora.year(), m_dados.ancora.month(), LinhasPorCelula(),
                          m_dados.zona);
        break;
    case TipoVista::Ano:
        m_ocupados = DiasOcupados(m_dados.ocorrencias, m_dados.zona);
        break;
    case TipoVista::Planeamento:
        m_planeamento = DisporPlaneamento(m_dados.ocorrencias, m_dados.utilizadores, dias, m_dados.zona);
        break;
    default:
        m_grelha = DisporGrelha(m_dados.ocorrencias, dias, m_dados.utilizadores, m_dados.grupo, m_dados.zona);
        break;
    }
    // The time grid scrolls; the other views fit the window.
    setMinimumHeight(Grelha() ? TopoGrelha() + Px(24 * 60) + 1 : 0);
    // The minimum height above is set after the layout because TopoGrelha reads the number of band
    // lines from m_grelha.
    update();
}

// Height of everything above midnight: the header lines, a gap of 4 and the all-day band, which
// keeps one line even when empty. Grouped by user with two band lines it is 36 + 4 + 36 = 76.
int TAgendaVista::TopoGrelha() const {
    const int cabecalho = m_dados.grupo == Agrupamento::PorUtilizador ? 2 * kLinhaTopo : kLinhaTopo;
    return cabecalho + 4 + kLinhaBanda * std::max(1, m_grelha.linhasBanda);
}

// Whole pixels, so a remainder may stay unused at the right edge. Both minimums of 1 matter: the
// inner one covers a layout without columns, the outer one keeps Celula from dividing by zero in a
// very narrow widget.
int TAgendaVista::LarguraColuna(const QRect& area) const {
    return std::max(1, (area.width() - kMargem) / std::max(1, int(m_grelha.colunas.size())));
}

// Event lines that fit in a month cell under its day number, at least one. The weeks are counted
// from the first day the month's page shows: a 30-day month starting two days into its first week
// ends at offset 31, and 31 / 7 + 1 gives 5 weeks. At a height of 600 each cell gets 582 / 5 = 116
// pixels, and (116 - 16) / 16 leaves 6 lines.
int TAgendaVista::LinhasPorCelula() const {
    const QDate um(m_dados.ancora.year(), m_dados.ancora.month(), 1);
    const int semanas = int(InicioDoMes(um.year(), um.month()).daysTo(um.addMonths(1).addDays(-1)) / 7 + 1);
    const int altura = (height() - kLinhaTopo) / std::max(1, semanas);
    return std::max(1, (altura - kLinhaMes) / kLinhaMes);
}

// Overlapping events share the column side by side: with a width of 100 and three lanes they start
// at 0, 33 and 66, each 30 wide after the gap. The height does not go below 6, so a very short
// event can still be seen and clicked.
QRect TAgendaVista::RectDaCaixa(const TCaixa& c) const {
    const QRect area = m_area.isValid() ? m_area : rect();
    const int w = LarguraColuna(area);
    const int x = area.left() + kMargem + c.coluna * w + c.faixa * w / c.faixas;
    const int y = area.top() + TopoGrelha() + Px(c.deMin);
    return QRect(x + 1, y + 1, w / c.faixas - 3, std::max(6, Px(c.ateMin - c.deMin) - 2));
}

// The middle of the column, and 2 pixels below the line of the minute so that the point falls
// inside the step rather than on its border.
QPoint TAgendaVista::PontoDe(int coluna, int minuto) const {
    const QRect area = m_area.isValid() ? m_area : rect();
    const int w = LarguraColuna(area);
    return QPoint(area.left() + kMargem + coluna * w + w / 2, area.top() + TopoGrelha() + Px(minuto) + 2);
}

// The reverse of PontoDe: finds the column and the start of the step under a point. False over the
// hours' column, over the header or outside the time grid, and then coluna and minuto are left
// unset. Points past the last column or below the last step count as the last one.
bool TAgendaVista::Celula(const QPoint& p, int& coluna, int& minuto) const {
    if (!Grelha() || m_grelha.colunas.isEmpty()) return false;
    const QRect area = m_area.isValid() ? m_area : rect();
    const int x = p.x() - area.left() - kMargem, y = p.y() - area.top() - TopoGrelha();
    // The header stays over the grid while it scrolls.
    if (x < 0 || y < 0 || p.y() < area.top() + m_fixo + TopoGrelha()) return false;
    coluna = std::min(int(m_grelha.colunas.size()) - 1, x / LarguraColuna(area));
    minuto = std::min(kPassosDia - 1, y / kAlturaPasso) * kPassoMinutos;
    return true;
}

// Index of the timed box under a point, or -1. All-day boxes live in m_grelha.banda and are not
// searched. borda is written only on a hit, so callers give it a starting value.
int TAgendaVista::CaixaEm(const QPoint& p, bool* borda) const {
    if (p.y() < rect().top() + m_fixo + TopoGrelha()) return -1;
    // From last to first, because later boxes are painted over earlier ones and the click belongs
    // to the one on top.
    for (int i = int(m_grelha.caixas.size()) - 1; i >= 0; --i) {
        const QRect r = RectDaCaixa(m_grelha.caixas[i]);
        if (r.contains(p)) {
            // The bottom five pixel rows resize the event, but only where it really ends: a box
            // that goes on into the next day has no end to pull.
            if (borda) *borda = p.y() >= r.bottom() - 4 && !m_grelha.caixas[i].continuaDepois;
            return i;
        }
    }
    return -1;
}

QColor TAgendaVista::CorDoUtilizador(int userId) const {
    const QColor c = CorGuardada(m_dados.cores.value(userId, -1));
    return c.isValid() ? c : QColor(0x5B, 0x8D, 0xD6);
}

// --- painting ----------------------------------------------------------------------------

void TAgendaVista::paintEvent(QPaintEvent*) {
    // Scrolled, the header is painted at the top of what shows.
    m_fixo = Grelha() ? std::max(0, visibleRegion().boundingRect().top()) : 0;
    // m_fixo, just set, is how far the top of the widget is scrolled out of sight. Celula and
    // CaixaEm use it too, so that a click on the floating header does not reach the boxes hidden
    // beneath it.
    QPainter p(this);
    Pintar(p, rect());
}

void TAgendaVista::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_area = rect();
    // Only the month's layout depends on the size; the others are turned into pixels while
    // painting.
    if (m_dados.vista == TipoVista::Mes) Dispor();
}

// Paints the current view into any rectangle of any painter, the widget's own or that of another
// device.
void TAgendaVista::Pintar(QPainter& p, const QRect& area) {
    const QRect antes = m_area;
    // RectDaCaixa takes its origin and width from m_area, so it must hold the target rectangle
    // before the grid is painted.
    m_area = area;
    p.save();
    p.setClipRect(area);
    p.fillRect(area, Qt::white);
    switch (m_dados.vista) {
    case TipoVista::Mes:
        PintarMes(p, area);
        break;
    case TipoVista::Ano:
        PintarAno(p, area);
        break;
    case TipoVista::Planeamento:
        PintarPlaneamento(p, area);
        break;
    default:
        PintarGrelha(p, area);
        break;
    }
    p.restore();
    // The widget's own geometry stays what the mouse sees.
    if (p.device() != this) m_area = antes;
}

// Paints one event box with a stripe in a user's colour at the left. Views with a user per column
// or row pass that user; with 0 the stripe takes the event's first effective user, or its own
// userId when that list is empty.
void TAgendaVista::PintarEvento(QPainter& p, const QRect& r, const TOcorrencia& o, int userId) {
    const TEvento& e = o.evento;
    p.fillRect(r, CorDaEtiqueta(e.cor));
    const QList<int> users = e.utilizadoresEfectivos();
    p.fillRect(QRect(r.left(), r.top(), 4, r.height()),
               CorDoUtilizador(userId > 0 ? userId : (users.isEmpty() ? e.userId : users.first())));
    // Compares addresses, not contents, so o must be the element of m_dados.ocorrencias itself; a
    // copy would not be shown as selected.
    const bool sel = seleccionada >= 0 && &m_dados.ocorrencias[seleccionada] == &o;
    p.setPen(sel ? QPen(Qt::black, 2) : QPen(QColor(0x80, 0x80, 0x80)));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    QString texto = e.titulo;
    if (!e.diaInteiro()) texto = e.inicio.toTimeZone(m_dados.zona).toString(QStringLiteral("HH:mm ")) + texto;
    if (!e.local.isEmpty()) texto += QStringLiteral(" (") + e.local + QLatin1Char(')');
    // One line boxes keep the title beside the time rather than wrap it out of sight.
    const int quebra = r.height() >= 2 * p.fontMetrics().height() ? int(Qt::TextWordWrap) : 0;
    p.drawText(r.adjusted(6, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | quebra, texto);
}

// The order is what makes scrolling work: shading, lines and boxes go first, then the header and
// the all-day band cover whatever has slid beneath them.
void TAgendaVista::PintarGrelha(QPainter& p, const QRect& area) {
    const int w = LarguraColuna(area);
    const int topo = area.top() + TopoGrelha();
    const int esquerda = area.left() + kMargem;
    const bool porUtilizador = m_dados.grupo == Agrupamento::PorUtilizador;
    const QColor linha(0xD8, 0xD8, 0xD8), fora(0xF2, 0xF2, 0xF2), feriado(0xFC, 0xE4, 0xE4);
    QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    // The grid: outside working hours, weekends and holidays shaded.
    for (int c = 0; c < m_grelha.colunas.size(); ++c) {
        const TColuna& col = m_grelha.colunas[c];
        const int x = esquerda + c * w;
        const bool eFeriado = m_dados.feriados.contains(col.dia);
        // A holiday's colour wins over a weekend's; either shades the whole day, while other days
        // are shaded only before and after working hours.
        if (eFeriado || col.dia.dayOfWeek() >= 6) {
            p.fillRect(QRect(x, topo, w, Px(24 * 60)), eFeriado ? feriado : fora);
        } else {
            p.fillRect(QRect(x, topo, w, Px(kInicioTrabalho)), fora);
            p.fillRect(QRect(x, topo + Px(kFimTrabalho), w, Px(24 * 60 - kFimTrabalho)), fora);
        }
        // A darker line marks where one user's columns end and the next one's begin.
        const bool outroUtilizador = c > 0 && m_grelha.colunas[c - 1].userId != col.userId;
        p.setPen(outroUtilizador ? QColor(0x70, 0x70, 0x70) : linha);
        p.drawLine(x, topo, x, topo + Px(24 * 60));
    }
    for (int passo = 0; passo <= kPassosDia; ++passo) {
        const int y = topo + passo * kAlturaPasso;
        // Four steps make an hour here, so the labels rely on a step of 15 minutes: step 36 is
        // 09:00. The loop also runs for the last step, which draws the closing line at midnight
        // but gets no label.
        const bool hora = passo % 4 == 0;
        p.setPen(hora ? QColor(0xB0, 0xB0, 0xB0) : linha);
        p.drawLine(hora ? area.left() : esquerda, y, area.right(), y);
        if (hora && passo < kPassosDia) {
            p.setPen(Qt::black);
            p.drawText(QRect(area.left(), y, kMargem - 4, kAlturaPasso * 2), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("%1:00").arg(passo / 4, 2, 10, QLatin1Char('0')));
        }
    }
    for (int i = 0; i < m_grelha.caixas.size(); ++i) {
        const TCaixa& c = m_grelha.caixas[i];
        QRect r = RectDaCaixa(c);
        if (i == m_arrasto) {
            // Where the drag would leave it.
            if (m_borda)
                r.setBottom(std::max(r.top() + Px(kPassoMinutos), r.bottom() + Px(m_deltaMin)));
            else
                r.translate((m_colunaAlvo - c.coluna) * w, Px(m_deltaMin));
        }
        PintarEvento(p, r, m_dados.ocorrencias[c.ocorrencia], m_grelha.colunas[c.coluna].userId);
    }

    // The header and the all-day band, over the grid where the view is scrolled.
    const int cima = area.top() + (p.device() == this ? m_fixo : 0);
    p.fillRect(QRect(area.left(), cima, area.width(), TopoGrelha()), QColor(0xF7, 0xF7, 0xFA));
    for (int c = 0; c < m_grelha.colunas.size(); ++c) {
        const TColuna& col = m_grelha.colunas[c];
        const int x = esquerda + c * w;
        const bool eFeriado = m_dados.feriados.contains(col.dia);
        int y = cima;
        if (porUtilizador) {
            // The user above the dates.
            if (c == 0 || m_grelha.colunas[c - 1].userId != col.userId) {
                // Counts the neighbouring columns of the same user, so that the name is written
                // once across all of them. This needs each user's columns to be side by side.
                int n = 1;
                while (c + n < m_grelha.colunas.size() && m_grelha.colunas[c + n].userId == col.userId) ++n;
                const QRect r(x, y, n * w, kLinhaTopo);
                p.fillRect(r, CorDoUtilizador(col.userId).lighter(150));
                p.setPen(Qt::black);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.drawText(r, Qt::AlignCenter, m_dados.nomes.value(col.userId));
            }
            y += kLinhaTopo;
        }
        const QRect cab(x, y, w, kLinhaTopo);
        p.fillRect(cab, eFeriado ? feriado : QColor(0xEE, 0xEE, 0xF4));
        p.setPen(Qt::black);
        p.drawRect(cab.adjusted(0, 0, -1, -1));
        // Narrow columns: the day's first three letters and its number.
        QString titulo = w > 140 ? pt.toString(col.dia, QStringLiteral("dddd, d MMMM"))
                                 : pt.dayName(col.dia.dayOfWeek(), QLocale::ShortFormat).left(3) +
                                       QLatin1Char(' ') + QString::number(col.dia.day());
        if (eFeriado && w > 90) titulo += QStringLiteral(" · ") + m_dados.feriados.value(col.dia);
        p.drawText(cab.adjusted(2, 0, -2, 0), Qt::AlignCenter, titulo);
        if (eFeriado) {
            // A holiday's band is shaded as its column.
            p.fillRect(QRect(x + 1, y + kLinhaTopo, w - 1, TopoGrelha() - (y - cima) - kLinhaTopo), feriado);
        }
    }
    const int topoBanda = cima + (porUtilizador ? 2 : 1) * kLinhaTopo;
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), topoBanda, kMargem - 4, kLinhaBanda), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Dia"));
    for (const TCaixa& b : m_grelha.banda) {
        // Band lines are stacked by faixa; TopoGrelha has already reserved linhasBanda of them, so
        // the boxes end above the grid.
        const QRect r(esquerda + b.coluna * w + 1, topoBanda + 2 + b.faixa * kLinhaBanda, w - 3, kLinhaBanda - 2);
        PintarEvento(p, r, m_dados.ocorrencias[b.ocorrencia], m_grelha.colunas[b.coluna].userId);
    }
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawLine(area.left(), cima + TopoGrelha() - 1, area.right(), cima + TopoGrelha() - 1);
}

void TAgendaVista::PintarMes(QPainter& p, const QRect& area) {
    // An empty layout would also make semanas zero and the height below a division by zero.
    if (m_mes.isEmpty()) return;
    QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const int semanas = int(m_mes.size()) / 7;
    const int w = area.width() / 7;
    const int h = (area.height() - kLinhaTopo) / semanas;
    for (int d = 0; d < 7; ++d) {
        const QRect r(area.left() + d * w, area.top(), w, kLinhaTopo);
        p.fillRect(r, QColor(0xEE, 0xEE, 0xF4));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter, pt.dayName(d + 1, QLocale::LongFormat));
    }
    // Cells run week by week from the left: index 16 is row 2, column 2.
    for (int i = 0; i < m_mes.size(); ++i) {
        const TCelulaMes& c = m_mes[i];
        const QRect r(area.left() + (i % 7) * w, area.top() + kLinhaTopo + (i / 7) * h, w, h);
        QColor fundo = c.doMes ? Qt::white : QColor(0xF2, 0xF2, 0xF2);
        if (m_dados.feriados.contains(c.dia)) fundo = QColor(0xFC, 0xE4, 0xE4);
        p.fillRect(r, fundo);
        p.setPen(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(c.doMes ? Qt::black : Qt::gray);
        QString cab = QString::number(c.dia.day());
        if (c.dia.day() == 1) cab = pt.toString(c.dia, QStringLiteral("d MMM"));
        if (m_dados.feriados.contains(c.dia)) cab = m_dados.feriados.value(c.dia) + QStringLiteral("  ") + cab;
        p.drawText(r.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignTop, cab);
        // visiveis was fixed by Dispor from the cell height at that moment; events beyond it are
        // only counted, in the "+n" line that follows the last one shown.
        for (int k = 0; k < c.visiveis; ++k) {
            const QRect e(r.left() + 2, r.top() + kLinhaMes + k * kLinhaMes, r.width() - 4, kLinhaMes - 1);
            PintarEvento(p, e, m_dados.ocorrencias[c.ocorrencias[k]], 0);
        }
        if (c.mais() > 0) {
            p.setPen(Qt::black);
            p.drawText(QRect(r.left() + 4, r.top() + kLinhaMes + c.visiveis * kLinhaMes, r.width() - 8, kLinhaMes),
                       Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(c.mais()));
        }
    }
}

void TAgendaVista::PintarAno(QPainter& p, const QRect& area) {
    QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const int ano = m_dados.ancora.year();
    const int w = area.width() / 4, h = area.height() / 3;
    for (int m = 1; m <= 12; ++m) {
        const QRect r(area.left() + ((m - 1) % 4) * w, area.top() + ((m - 1) / 4) * h, w, h);
        p.setPen(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(r.adjusted(2, 2, -3, -3));
        p.setPen(Qt::black);
        QFont negrito = p.font();
        negrito.setBold(true);
        const QFont normal = p.font();
        p.setFont(negrito);
        p.drawText(QRect(r.left(), r.top() + 4, w, 16), Qt::AlignCenter, pt.standaloneMonthName(m));
        p.setFont(normal);
        // Seven rows: one for the weekday letters and six for weeks, the most a month can touch.
        const int cw = (w - 12) / 7, ch = (h - 24) / 7;
        for (int d = 0; d < 7; ++d)
            p.drawText(QRect(r.left() + 6 + d * cw, r.top() + 20, cw, ch), Qt::AlignCenter,
                       pt.dayName(d + 1, QLocale::NarrowFormat));
        const QDate um(ano, m, 1);
        for (QDate dia = um; dia.month() == m; dia = dia.addDays(1)) {
            // Days since the start of the month's first week. If the 1st is two days into it, the
            // 10th has n = 11: column 4, second week, and one row further down for the weekday
            // letters.
            const int n = int(InicioDoMes(ano, m).daysTo(dia));
            const QRect c(r.left() + 6 + (n % 7) * cw, r.top() + 20 + (n / 7 + 1) * ch, cw, ch);
            if (m_ocupados.contains(dia)) {
                p.fillRect(c.adjusted(1, 1, -1, -1), QColor(0x9A, 0xC0, 0xF0));
                p.setFont(negrito);
            }
            p.setPen(m_dados.feriados.contains(dia) ? QColor(0xC0, 0x20, 0x20) : Qt::black);
            p.drawText(c, Qt::AlignCenter, QString::number(dia.day()));
            p.setFont(normal);
        }
    }
}

void TAgendaVista::PintarPlaneamento(QPainter& p, const QRect& area) {
    QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    // The same call as in Dispor, so that position d here and in each row's lp.dias is the same
    // day.
    const QVector<QDate> dias = DiasDaVista(m_dados.vista, m_dados.ancora).lista();
    if (dias.isEmpty()) return;
    constexpr int nomes = 140;
    const int w = (area.width() - nomes) / int(dias.size());
    const int linhas = std::max(1, int(m_planeamento.size()));
    // Rows share the height but stop at 120, so a few users do not stretch over the whole window.
    const int h = std::min(120, (area.height() - kLinhaTopo) / linhas);
    for (int d = 0; d < dias.size(); ++d) {
        const QRect r(area.left() + nomes + d * w, area.top(), w, kLinhaTopo);
        const bool feriado = m_dados.feriados.contains(dias[d]);
        p.fillRect(r, feriado ? QColor(0xFC, 0xE4, 0xE4) : QColor(0xEE, 0xEE, 0xF4));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter, pt.toString(dias[d], QStringLiteral("ddd d MMM")));
    }
    for (int l = 0; l < m_planeamento.size(); ++l) {
        const TLinhaPlaneamento& lp = m_planeamento[l];
        const int y = area.top() + kLinhaTopo + l * h;
        const QRect nome(area.left(), y, nomes, h);
        p.fillRect(nome, CorDoUtilizador(lp.userId).lighter(150));
        p.setPen(Qt::black);
        p.drawRect(nome.adjusted(0, 0, -1, -1));
        p.drawText(nome.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_dados.nomes.value(lp.userId));
        for (int d = 0; d < lp.dias.size(); ++d) {
            const QRect c(area.left() + nomes + d * w, y, w, h);
            if (dias[d].dayOfWeek() >= 6 || m_dados.feriados.contains(dias[d]))
                p.fillRect(c, QColor(0xF2, 0xF2, 0xF2));
            p.setPen(QColor(0xB0, 0xB0, 0xB0));
            p.drawRect(c.adjusted(0, 0, -1, -1));
            // Stops at the last event line that fits: a row of 120 pixels shows seven, since 7 *
            // 16 = 112 is below 120 and 8 * 16 is not. Further events are left out without a
            // count.
            for (int k = 0; k < lp.dias[d].size() && (k + 1) * kLinhaMes < h; ++k)
                PintarEvento(p, QRect(c.left() + 2, c.top() + 2 + k * kLinhaMes, c.width() - 4, kLinhaMes - 1),
                             m_dados.ocorrencias[lp.dias[d][k]], lp.userId);
        }
    }
}

// --- the mouse and the keys --------------------------------------------------------------

void TAgendaVista::mousePressEvent(QMouseEvent* e) {
    setFocus();
    // Hit tests measure against m_area, so it has to be the widget's rectangle before CaixaEm is
    // called.
    m_area = rect();
    bool borda = false;
    const int i = CaixaEm(e->position().toPoint(), &borda);
    seleccionada = i >= 0 ? m_grelha.caixas[i].ocorrencia : -1;
    if (i >= 0 && e->button() == Qt::LeftButton) {
        m_arrasto = i;
        m_borda = borda;
        m_origem = e->position().toPoint();
        m_deltaMin = 0;
        // The drag starts at the box's own column with no time shift, so a press without movement
        // counts as no change.
        m_colunaAlvo = m_grelha.caixas[i].coluna;
    }
    update();
}

void TAgendaVista::mouseMoveEvent(QMouseEvent* e) {
    if (m_arrasto < 0) return;
    int c0, m0, c1, m1;
    // Both ends must lie on the grid. Over the header or the hours' column the last valid target
    // is kept, not reset.
    if (!Celula(m_origem, c0, m0) || !Celula(e->position().toPoint(), c1, m1)) return;
    // A difference between whole steps, not pixels: pressed at 10:07 and now at 11:20, the cells
    // are 10:00 and 11:15 and the shift is 75 minutes.
    m_deltaMin = m1 - m0;
    // Only the columns shown; a resize stays in its column.
    m_colunaAlvo = m_borda ? m_grelha.caixas[m_arrasto].coluna : c1 - c0 + m_grelha.caixas[m_arrasto].coluna;
    m_colunaAlvo = std::clamp(m_colunaAlvo, 0, int(m_grelha.colunas.size()) - 1);
    update();
}

// Ends the drag and hands the result to mover. The final point is first run through
// mouseMoveEvent, so the target is right even if no move came before the release.
void TAgendaVista::mouseReleaseEvent(QMouseEvent* e) {
    if (m_arrasto < 0) return;
    mouseMoveEvent(e);
    const TCaixa c = m_grelha.caixas[m_arrasto];
    const int delta = m_deltaMin, alvo = m_colunaAlvo;
    const bool borda = m_borda;
    // The drag is over before mover runs, so a repaint the handler causes draws the box in its
    // laid out place.
    m_arrasto = -1;
    update();
    // A plain click ends here too, as does a drag brought back to where it began.
    if ((delta == 0 && alvo == c.coluna) || !mover) return;
    const TEvento& ev = m_dados.ocorrencias[c.ocorrencia].evento;
    const TColuna& de = m_grelha.colunas[c.coluna];
    const TColuna& para = m_grelha.colunas[alvo];
    if (borda) {
        // Minutes from midnight of the column's day, at least one step below the top of the box:
        // 10:00 to 11:00 pulled up by 90 minutes gives max(615, 570), so it ends at 10:15.
        const int fimMin = std::max(c.deMin + kPassoMinutos, c.ateMin + delta);
        const QDateTime fim = QDateTime(de.dia, QTime(0, 0), m_dados.zona).addSecs(60LL * fimMin).toUTC();
        // The minimum length is checked again from the event's real start, and the same user is
        // passed twice because a resize does not change columns.
        mover(c.ocorrencia, ev.inicio, std::max(fim, ev.inicio.addSecs(60 * kPassoMinutos)), de.userId, de.userId);
        return;
    }
    // On the wall clock: a move across the change of hour keeps its hour.
    const QDateTime inicio =
        ev.inicio.toTimeZone(m_dados.zona).addDays(de.dia.daysTo(para.dia)).addSecs(60LL * delta).toUTC();
    // The shift is added to the event's own start, so one beginning at 10:07 and dragged an hour
    // down begins at 11:07 rather than on a step. The end follows from the old length in elapsed
    // seconds, and the two users tell the handler whether the event changed hands.
    mover(c.ocorrencia, inicio, inicio.addSecs(ev.inicio.secsTo(ev.fim)), de.userId, para.userId);
}

// In the month and year views it opens a day through abrirDia; elsewhere it edits the box that was
// hit or starts a new event on empty grid.
void TAgendaVista::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    m_area = rect();
    if (m_dados.vista == TipoVista::Mes || m_dados.vista == TipoVista::Ano) {
        if (!abrirDia) return;
        if (m_dados.vista == TipoVista::Mes && !m_mes.isEmpty()) {
            // The same cell sizes as in PintarMes; a change to one needs the other. With cells of
            // 100 by 100, the point (250, 300) is row 282 / 100 = 2 and column 2, so index 16.
            const int w = width() / 7, h = (height() - kLinhaTopo) / (int(m_mes.size()) / 7);
            const int i = ((pt.y() - kLinhaTopo) / std::max(1, h)) * 7 + pt.x() / std::max(1, w);
            if (pt.y() > kLinhaTopo && i >= 0 && i < m_mes.size()) abrirDia(m_mes[i].dia);
            return;
        }
        const int w = width() / 4, h = height() / 3;
        // Finds the month, not the day: with blocks of 200 by 200, the point (350, 250) gives 1 *
        // 4 + 1 + 1 = 6, and the 1st of June is opened.
        const int m = (pt.y() / h) * 4 + pt.x() / w + 1;
        if (m >= 1 && m <= 12) abrirDia(QDate(m_dados.ancora.year(), m, 1));
        return;
    }
    // The planning view comes this far as well, but has neither boxes nor cells in m_grelha, so a
    // double click there does nothing.
    if (!editar) return;
    const int i = CaixaEm(pt);
    if (i >= 0) {
        editar(m_grelha.caixas[i].ocorrencia, {}, 0);
        return;
    }
    int coluna, minuto;
    if (!Celula(pt, coluna, minuto)) return;
    const TColuna& c = m_grelha.colunas[coluna];
    // -1 asks for a new event, starting at the clicked step in the calendar's time zone converted
    // to UTC, for the user of that column.
    editar(-1, QDateTime(c.dia, QTime(0, 0), m_dados.zona).addSecs(60LL * minuto).toUTC(), c.userId);
}

// Delete goes to apagar only with an event selected and a handler set; other keys take the base
// class's course, so the parent can still act on them.
void TAgendaVista::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && seleccionada >= 0 && apagar) {
        apagar(seleccionada);
        return;
    }
    QWidget::keyPressEvent(e);
}
