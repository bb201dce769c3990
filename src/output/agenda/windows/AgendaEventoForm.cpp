/*
 * Edits one agenda event in a modal dialog, repetition included. Mostrar copies the event into the
 * controls, turning UTC times into wall-clock times of the given zone, and Ler does the reverse
 * with the zone and the original rule that Mostrar kept, so Mostrar has to run first. Acertar
 * derives which controls are enabled and what the captions say from the current choices, and runs
 * after each change that matters. OK tries a reading on a throwaway event and stays open on an
 * error; the caller's event is written only after the dialog is accepted.
 */
#include "output/agenda/windows/AgendaEventoForm.h"

#include "platform/data/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace kv::agenda;

TAgendaEventoForm::TAgendaEventoForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AgendaEventoForm"));
    setWindowTitle(QStringLiteral("Evento"));
    setModal(true);
    resize(620, 600);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The buddy makes the label's & shortcut move the focus to its field.
    const auto linha = [&](const QString& legenda, QWidget* w) {
        auto* l = new QLabel(legenda);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    edTitulo = new QLineEdit;
    edTitulo->setMaxLength(255);
    linha(QStringLiteral("&Assunto:"), edTitulo);
    edLocal = new QLineEdit;
    edLocal->setMaxLength(255);
    linha(QStringLiteral("&Local:"), edLocal);
    auto* horas = new QHBoxLayout;
    edInicio = new QDateTimeEdit;
    edFim = new QDateTimeEdit;
    for (QDateTimeEdit* ed : {edInicio, edFim}) {
        ed->setCalendarPopup(true);
        ed->setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
    }
    cbDiaInteiro = new QCheckBox(QStringLiteral("Dia &inteiro"));
    horas->addWidget(edInicio);
    horas->addWidget(new QLabel(QStringLiteral("&Fim:")));
    // Index 1 is the label just added after edInicio; a widget put before it in this row would
    // shift the index and break the cast.
    static_cast<QLabel*>(horas->itemAt(1)->widget())->setBuddy(edFim);
    horas->addWidget(edFim);
    horas->addWidget(cbDiaInteiro);
    auto* lbInicio = new QLabel(QStringLiteral("&Início:"));
    lbInicio->setBuddy(edInicio);
    form->addRow(lbInicio, horas);
    lsUtilizadores = new QListWidget;
    lsUtilizadores->setMaximumHeight(90);
    linha(QStringLiteral("&Utilizadores:"), lsUtilizadores);
    layout->addLayout(form);

    auto* rep = new QGroupBox(QStringLiteral("Repetição"));
    auto* repL = new QFormLayout(rep);
    auto* freq = new QHBoxLayout;
    cbRepeticao = new QComboBox;
    // The order is that of TRepeticao::Frequencia: the index is cast to it in Ler and set from it
    // in Mostrar.
    cbRepeticao->addItems({QStringLiteral("Nenhuma"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
                           QStringLiteral("Mensal"), QStringLiteral("Anual")});
    edIntervalo = new QSpinBox;
    edIntervalo->setRange(1, 999);
    freq->addWidget(cbRepeticao);
    freq->addWidget(new QLabel(QStringLiteral("a cada")));
    freq->addWidget(edIntervalo);
    freq->addStretch();
    auto* lbRepetir = new QLabel(QStringLiteral("&Repetir:"));
    lbRepetir->setBuddy(cbRepeticao);
    repL->addRow(lbRepetir, freq);
    auto* dias = new QHBoxLayout;
    const QStringList nomes{QStringLiteral("Seg"), QStringLiteral("Ter"), QStringLiteral("Qua"), QStringLiteral("Qui"),
                            QStringLiteral("Sex"), QStringLiteral("Sáb"), QStringLiteral("Dom")};
    // Position 0 is Monday, so weekday d (1 to 7) is always cbDias[d - 1].
    for (const QString& n : nomes) {
        cbDias << new QCheckBox(n);
        dias->addWidget(cbDias.last());
    }
    dias->addStretch();
    repL->addRow(QStringLiteral("Dias:"), dias);
    auto* mensal = new QHBoxLayout;
    rbDiaDoMes = new QRadioButton(QStringLiteral("dia do início"));
    rbUltimoDia = new QRadioButton(QStringLiteral("último dia do mês"));
    // It has no text of its own; the two combo boxes beside it complete the choice.
    rbDiaDaSemana = new QRadioButton;
    cbOrdinal = new QComboBox;
    // Positions 0 to 3 stand for the ordinals 1 to 4, and position 4 for -1, the last one in the
    // month.
    cbOrdinal->addItems({QStringLiteral("primeiro(a)"), QStringLiteral("segundo(a)"),
                         QStringLiteral("terceiro(a)"), QStringLiteral("quarto(a)"),
                         QStringLiteral("último(a)")});
    cbDiaDaSemana = new QComboBox;
    cbDiaDaSemana->addItems({QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                             QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"),
                             QStringLiteral("sexta-feira"), QStringLiteral("sábado"),
                             QStringLiteral("domingo")});
    for (QWidget* w :
         std::initializer_list<QWidget*>{rbDiaDoMes, rbUltimoDia, rbDiaDaSemana, cbOrdinal, cbDiaDaSemana})
        mensal->addWidget(w);
    mensal->addStretch();
    repL->addRow(QStringLiteral("Mensal:"), mensal);
    lblAvisoMes = new QLabel;
    lblAvisoMes->setObjectName(QStringLiteral("lblAvisoMes"));
    lblAvisoMes->setWordWrap(true);
    repL->addRow(QString(), lblAvisoMes);
    auto* fim = new QHBoxLayout;
    rbSemFim = new QRadioButton(QStringLiteral("Sem fim"));
    rbAte = new QRadioButton(QStringLiteral("Até"));
    edAte = new QDateEdit;
    edAte->setCalendarPopup(true);
    edAte->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    rbVezes = new QRadioButton(QStringLiteral("Depois de"));
    edVezes = new QSpinBox;
    edVezes->setRange(1, 9999);
    edVezes->setSuffix(QStringLiteral(" vezes"));
    for (QWidget* w : std::initializer_list<QWidget*>{rbSemFim, rbAte, edAte, rbVezes, edVezes}) fim->addWidget(w);
    fim->addStretch();
    repL->addRow(QStringLiteral("Termina:"), fim);
    // The two choices of the group are apart: each its own set of options.
    for (const auto& grupo : {std::initializer_list<QRadioButton*>{rbDiaDoMes, rbUltimoDia, rbDiaDaSemana},
                              std::initializer_list<QRadioButton*>{rbSemFim, rbAte, rbVezes}}) {
        // Radio buttons with the same parent exclude one another by default, so without these
        // groups choosing "Até" would clear the monthly choice.
        auto* g = new QButtonGroup(rep);
        for (QRadioButton* r : grupo) g->addButton(r);
    }
    layout->addWidget(rep);

    auto* outros = new QFormLayout;
    auto* lembrete = new QHBoxLayout;
    cbLembrete = new QCheckBox(QStringLiteral("&Lembrete"));
    edLembrete = new QSpinBox;
    // The upper limit is 40320 minutes, four weeks. Zero is a valid reminder, at the start itself.
    edLembrete->setRange(0, 60 * 24 * 28);
    edLembrete->setSuffix(QStringLiteral(" minutos antes"));
    lembrete->addWidget(cbLembrete);
    lembrete->addWidget(edLembrete);
    lembrete->addStretch();
    outros->addRow(QString(), lembrete);
    cbEstado = new QComboBox;
    cbEstado->addItems(EstadosEvento());
    auto* lbEstado = new QLabel(QStringLiteral("&Estado:"));
    lbEstado->setBuddy(cbEstado);
    outros->addRow(lbEstado, cbEstado);
    cbEtiqueta = new QComboBox;
    // The value travels as item data because "Nenhuma" shifts the positions: the label at index 3
    // has the value 2.
    cbEtiqueta->addItem(QStringLiteral("Nenhuma"), -1);
    const QStringList etiquetas = EtiquetasEvento();
    for (int i = 0; i < etiquetas.size(); ++i) cbEtiqueta->addItem(etiquetas[i], i);
    auto* lbEtiqueta = new QLabel(QStringLiteral("E&tiqueta:"));
    lbEtiqueta->setBuddy(cbEtiqueta);
    outros->addRow(lbEtiqueta, cbEtiqueta);
    layout->addLayout(outros);
    edMensagem = new QPlainTextEdit;
    layout->addWidget(edMensagem, 1);

    auto* botoes = new QDialogButtonBox;
    OKBtn = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelarBtn = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Read into a throwaway event so that a refused OK leaves the caller's event alone.
        TEvento prova;
        const QString erro = Ler(prova);
        if (!erro.isEmpty()) {
            kv::ReportWarning(erro);
            return;
        }
        accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbRepeticao, &QComboBox::currentIndexChanged, this, [this] { Acertar(); });
    connect(cbLembrete, &QCheckBox::toggled, this, [this] { Acertar(); });
    connect(cbDiaInteiro, &QCheckBox::toggled, this, [this] { Acertar(); });
    // Switching an option fires toggled for the button left and for the one chosen, so Acertar
    // runs twice; it must therefore give the same result however often it is called.
    for (QRadioButton* r : {rbSemFim, rbAte, rbVezes, rbDiaDoMes, rbUltimoDia, rbDiaDaSemana})
        connect(r, &QRadioButton::toggled, this, [this] { Acertar(); });
    // The start date feeds the "dia N" caption and the warning about shorter months.
    connect(edInicio, &QDateTimeEdit::dateChanged, this, [this] { Acertar(); });
    // Choosing a weekday chooses the repetition on it.
    for (QComboBox* c : {cbOrdinal, cbDiaDaSemana})
        connect(c, &QComboBox::activated, this, [this] { rbDiaDaSemana->setChecked(true); });
}

// Changes only enabled states, captions and display formats, never a chosen value, so it can run
// from any signal, even halfway through Mostrar.
void TAgendaEventoForm::Acertar() {
    const bool repete = cbRepeticao->currentIndex() > 0;
    edIntervalo->setEnabled(repete);
    // Disabled boxes keep their ticks, so going to another frequency and back loses nothing; Ler
    // drops them when the repetition is not weekly.
    for (QCheckBox* c : cbDias) c->setEnabled(cbRepeticao->currentIndex() == TRepeticao::Semanal);
    const bool mensal = cbRepeticao->currentIndex() == TRepeticao::Mensal;
    for (QWidget* w :
         std::initializer_list<QWidget*>{rbDiaDoMes, rbUltimoDia, rbDiaDaSemana, cbOrdinal, cbDiaDaSemana})
        w->setEnabled(mensal);
    rbDiaDoMes->setText(QStringLiteral("dia %1").arg(edInicio->date().day()));
    // What a repetition on the 29th, 30th or 31st does in the shorter months, said where it is chosen.
    lblAvisoMes->setText(mensal && rbDiaDoMes->isChecked() ? AvisoDiaDoMes(edInicio->date()) : QString());
    // Without a warning the label is hidden and takes no room in the form.
    lblAvisoMes->setVisible(!lblAvisoMes->text().isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{rbSemFim, rbAte, rbVezes}) w->setEnabled(repete);
    edAte->setEnabled(repete && rbAte->isChecked());
    edVezes->setEnabled(repete && rbVezes->isChecked());
    edLembrete->setEnabled(cbLembrete->isChecked());
    // Hiding the time is only display; Ler itself puts midnight in place of the hidden time.
    const QString formato = cbDiaInteiro->isChecked() ? QStringLiteral("dd-MM-yyyy") : QStringLiteral("dd-MM-yyyy HH:mm");
    edInicio->setDisplayFormat(formato);
    edFim->setDisplayFormat(formato);
}

// The start goes in early because the weekday, the ordinal and the default "Até" below are worked
// out from edInicio. Setters fire signals on the way, so Acertar may run on half-filled controls
// until the last call settles them.
void TAgendaEventoForm::Mostrar(const TEvento& e, const QVector<TRecurso>& recursos, const QTimeZone& zona) {
    m_zona = zona;
    edTitulo->setText(e.titulo);
    edLocal->setText(e.local);
    const QDateTime inicio = e.inicio.toTimeZone(zona);
    // Rebuilt from the bare date and time, without the zone, so the editor shows the agenda's
    // clock and not the machine's. Ler attaches m_zona again.
    edInicio->setDateTime(QDateTime(inicio.date(), inicio.time()));
    QDateTime fim = e.fim.toTimeZone(zona);
    // An all-day event ends at the midnight after its last day; the editor shows that day.
    if (e.diaInteiro() && fim.time() == QTime(0, 0) && fim > e.inicio) fim = fim.addDays(-1);
    edFim->setDateTime(QDateTime(fim.date(), fim.time()));
    cbDiaInteiro->setChecked(e.diaInteiro());
    lsUtilizadores->clear();
    for (const TRecurso& r : recursos) {
        auto* item = new QListWidgetItem(r.nome, lsUtilizadores);
        // Ler rebuilds the event's users from the ids of the ticked rows.
        item->setData(Qt::UserRole, r.userId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.utilizadores.contains(r.userId) ? Qt::Checked : Qt::Unchecked);
    }
    // The rule's text and whether the editor shows all of it are kept for Ler.
    m_regraOriginal = LerRegra(e.recorrenciaInfo).rrule;
    const TRepeticao rep = RepeticaoDaRegra(m_regraOriginal, &m_regraCompleta);
    // A changed occurrence has its series' repetition, not one of its own.
    const bool podeRepetir = e.tipo == TipoEvento::Simples || e.tipo == TipoEvento::Padrao;
    cbRepeticao->setCurrentIndex(rep.frequencia);
    // Ler makes the same test on the type, so the recurrence of a changed occurrence is neither
    // editable nor rewritten.
    cbRepeticao->setEnabled(podeRepetir);
    edIntervalo->setValue(rep.intervalo);
    // The weekday is that of the agenda's zone: 23:30 UTC on a Monday is already Tuesday one hour
    // east. Without a valid start it is Monday.
    const int diaInicio = e.inicio.isValid() ? e.inicio.toTimeZone(zona).date().dayOfWeek() : 1;
    // When the rule names no weekdays, the start's own is ticked, so changing to weekly has a day
    // ready.
    for (int d = 1; d <= 7; ++d)
        cbDias[d - 1]->setChecked(rep.diasSemana.isEmpty() ? d == diaInicio : rep.diasSemana.contains(d));
    rbDiaDoMes->setChecked(rep.mensal == TRepeticao::DiaDoMes);
    rbUltimoDia->setChecked(rep.mensal == TRepeticao::UltimoDia);
    rbDiaDaSemana->setChecked(rep.mensal == TRepeticao::DiaDaSemana);
    if (rep.mensal == TRepeticao::DiaDaSemana) {
        // The ordinal 2 goes to position 1, and -1 to position 4, "último(a)".
        cbOrdinal->setCurrentIndex(rep.ordinal < 0 ? 4 : rep.ordinal - 1);
        cbDiaDaSemana->setCurrentIndex(rep.diaDaSemana - 1);
    } else {
        // The start's own weekday and its place in the month.
        const QDate d = edInicio->date();
        // The 17th gives (17 - 1) / 7 = 2, "terceiro(a)": it is the third of its weekday in the
        // month.
        cbOrdinal->setCurrentIndex(std::min(3, (d.day() - 1) / 7));
        cbDiaDaSemana->setCurrentIndex(d.dayOfWeek() - 1);
    }
    // A number of occurrences wins over a last day, so exactly one of the three options comes out
    // checked.
    rbVezes->setChecked(rep.vezes > 0);
    rbAte->setChecked(rep.vezes <= 0 && rep.ate.isValid());
    rbSemFim->setChecked(rep.vezes <= 0 && !rep.ate.isValid());
    // Ten times, and one month after the start, are only suggestions until their option is chosen.
    edVezes->setValue(rep.vezes > 0 ? rep.vezes : 10);
    edAte->setDate(rep.ate.isValid() ? rep.ate : edInicio->date().addMonths(1));
    cbLembrete->setChecked(e.lembreteMinutos >= 0);
    // Negative minutes mean no reminder; 15 then waits in the disabled box.
    edLembrete->setValue(e.lembreteMinutos >= 0 ? e.lembreteMinutos : 15);
    // A stored state outside the list is brought to the nearest entry instead of leaving the box
    // empty.
    cbEstado->setCurrentIndex(std::clamp(e.estado, 0, int(cbEstado->count()) - 1));
    // A value with no label gives -1 from findData, raised here to 0, "Nenhuma".
    cbEtiqueta->setCurrentIndex(std::max(0, cbEtiqueta->findData(e.cor)));
    edMensagem->setPlainText(e.mensagem);
    // Setters whose value does not change fire no signal, so this call is what guarantees that
    // captions and enabled states match the event.
    Acertar();
}

// Answers the error text, empty when the reading succeeds. The checks that can fail come before
// the first write to e, so an error leaves it as it was; fields the dialog does not show keep the
// caller's values.
QString TAgendaEventoForm::Ler(TEvento& e) const {
    const bool diaInteiro = cbDiaInteiro->isChecked();
    QDateTime inicio(edInicio->date(), diaInteiro ? QTime(0, 0) : edInicio->time(), m_zona);
    QDateTime fim(edFim->date(), diaInteiro ? QTime(0, 0) : edFim->time(), m_zona);
    // The editor shows the last day itself, while the stored end is the following midnight. The
    // day is added to the date, not as 24 hours, so it holds across clock changes.
    if (diaInteiro) fim = QDateTime(edFim->date().addDays(1), QTime(0, 0), m_zona);
    // Equal times pass, so a timed event may have no length.
    if (fim < inicio) return QStringLiteral("O campo \"Fim\" não pode ser anterior ao \"Início\".");
    QString regra;
    const int freq = cbRepeticao->currentIndex();
    // With "Nenhuma" the rule stays empty, which further down turns a series into a simple event.
    if (freq > 0) {
        TRepeticao r;
        r.frequencia = TRepeticao::Frequencia(freq);
        r.intervalo = edIntervalo->value();
        for (int d = 1; d <= 7; ++d)
            if (cbDias[d - 1]->isChecked()) r.diasSemana << d;
        if (r.frequencia == TRepeticao::Semanal && r.diasSemana.isEmpty())
            return QStringLiteral("Indique os dias da semana da repetição.");
        if (r.frequencia != TRepeticao::Semanal) r.diasSemana.clear();
        if (r.frequencia == TRepeticao::Mensal) {
            r.mensal = rbUltimoDia->isChecked()     ? TRepeticao::UltimoDia
                       : rbDiaDaSemana->isChecked() ? TRepeticao::DiaDaSemana
                                                    : TRepeticao::DiaDoMes;
            r.ordinal = cbOrdinal->currentIndex() == 4 ? -1 : cbOrdinal->currentIndex() + 1;
            r.diaDaSemana = cbDiaDaSemana->currentIndex() + 1;
        }
        // Only the chosen ending is filled in, so a rule never carries both a count and a last
        // day.
        if (rbVezes->isChecked()) r.vezes = edVezes->value();
        if (rbAte->isChecked()) {
            // Days are compared, not times, so a repetition may end on the very day it starts.
            if (edAte->date() < edInicio->date())
                return QStringLiteral("O campo \"Até\" não pode ser anterior ao \"Início\".");
            r.ate = edAte->date();
        }
        regra = RegraDaRepeticao(r);
        // A rule with parts the editor does not show is kept while its repetition is the same.
        if (!m_regraCompleta && RepeticaoDaRegra(m_regraOriginal).frequencia == r.frequencia) regra = m_regraOriginal;
    }
    e.titulo = edTitulo->text().trimmed();
    e.local = edLocal->text().trimmed();
    e.inicio = inicio.toUTC();
    e.fim = fim.toUTC();
    // Only the all-day bit changes; the other options of the event stay.
    e.opcoes = diaInteiro ? (e.opcoes | kDiaInteiro) : (e.opcoes & ~kDiaInteiro);
    e.utilizadores.clear();
    for (int i = 0; i < lsUtilizadores->count(); ++i)
        if (lsUtilizadores->item(i)->checkState() == Qt::Checked)
            e.utilizadores << lsUtilizadores->item(i)->data(Qt::UserRole).toInt();
    if (e.tipo == TipoEvento::Simples || e.tipo == TipoEvento::Padrao) {
        // The stored information is read again and only its rule replaced, so the excluded
        // occurrences survive a change of rule.
        TRegra r = LerRegra(e.recorrenciaInfo);
        r.rrule = regra;
        if (regra.isEmpty()) r.excluidas.clear();
        e.recorrenciaInfo = regra.isEmpty() ? QString() : EscreverRegra(r);
        // The type follows the rule. A caller that must tell TAlteracoesAgenda::Gravar whether the
        // event was a series has to note it before the dialog runs.
        e.tipo = regra.isEmpty() ? TipoEvento::Simples : TipoEvento::Padrao;
    }
    e.lembreteMinutos = cbLembrete->isChecked() ? edLembrete->value() : -1;
    // Cleared on each reading, so that a date kept from before the edit does not stay beside the
    // new minutes.
    e.lembreteData = {};
    e.estado = cbEstado->currentIndex();
    e.cor = cbEtiqueta->currentData().toInt();
    e.mensagem = edMensagem->toPlainText();
    return {};
}

// True only when e has been filled in; on cancel it is untouched. The second reading goes over the
// same controls that OK has just checked.
bool TAgendaEventoForm::Executar(TEvento& e, const QVector<TRecurso>& recursos, const QTimeZone& zona) {
    Mostrar(e, recursos, zona);
    if (exec() != QDialog::Accepted) return false;
    return Ler(e).isEmpty();
}
