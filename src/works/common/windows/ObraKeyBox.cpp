#include "works/common/windows/ObraKeyBox.h"

#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TObraKeyBox::TObraKeyBox(TMyDM& dm, QWidget* parent) : QGroupBox(QStringLiteral(" Obra "), parent), m_dm(dm) {
    setObjectName(QStringLiteral("gbObra"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    edtObra->setMaximumWidth(90);
    l->addWidget(edtObra);
    const char* const textos[] = {"|<", "<", ">", ">|", "...", "Abrir Ficha"};
    const char* const dicas[] = {"Primeira", "Anterior",       "Seguinte",
                                 "Última",   "Pesquisar (F4)", "Abrir Ficha"};
    for (int i = 0; i < 6; ++i) {
        Botoes[i] = new QToolButton;
        Botoes[i]->setObjectName(QStringLiteral("btnObra%1").arg(i));
        Botoes[i]->setText(QString::fromUtf8(textos[i]));
        Botoes[i]->setToolTip(QString::fromUtf8(dicas[i]));
        connect(Botoes[i], &QToolButton::clicked, this, [this, i] { Botao(i); });
        l->addWidget(Botoes[i]);
    }
    lblNome = new QLabel;
    lblNome->setObjectName(QStringLiteral("lblNomeObra"));
    QFont negrito = lblNome->font();
    negrito.setBold(true);
    lblNome->setFont(negrito);
    l->addWidget(lblNome, 1);
    connect(edtObra, &QLineEdit::returnPressed, this, [this] { Localizar(edtObra->text()); });
}

bool TObraKeyBox::Mudar(const std::function<void()>& mover) {
    if (!m_lista || !m_lista->active()) return false;
    if (podeMudar && !podeMudar()) return false;
    const QVariant antes = m_lista->isEmpty() ? QVariant() : m_lista->value(QStringLiteral("ID"));
    mover();
    Actualizar();
    const QVariant depois = m_lista->isEmpty() ? QVariant() : m_lista->value(QStringLiteral("ID"));
    if (antes != depois) emit obraMudou();
    return true;
}

void TObraKeyBox::Botao(int indice) {
    if (!m_lista) return;
    switch (indice) {
    case 0:
        Mudar([this] { m_lista->first(); });
        break;
    case 1:
        Mudar([this] { m_lista->prior(); });
        break;
    case 2:
        Mudar([this] { m_lista->next(); });
        break;
    case 3:
        Mudar([this] { m_lista->last(); });
        break;
    case 4: {
        QVariant id;
        qint64 linha = -1;
        if (EnsureObrasSearchForm(m_dm).Execute(id, linha, true) && !id.isNull()) Localizar(id.toString());
        break;
    }
    case 5:
        if (m_lista->active() && !m_lista->isEmpty())
            OpenRecord(QStringLiteral("OBRAS"), m_lista->value(QStringLiteral("ID")));
        break;
    default:
        break;
    }
}

bool TObraKeyBox::Localizar(const QString& texto) {
    if (!m_lista || !m_lista->active()) return false;
    bool ok = false;
    const qint64 id = texto.trimmed().toLongLong(&ok);
    if (!ok || m_lista->lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isNull()) {
        kv::ReportWarning(m_naoEncontrada);
        Actualizar();
        return false;
    }
    return Mudar([this, id] { m_lista->locate(QStringLiteral("ID"), id); });
}

void TObraKeyBox::Actualizar() {
    const bool tem = m_lista && m_lista->active() && !m_lista->isEmpty();
    edtObra->setText(tem ? m_lista->value(QStringLiteral("ID")).toString() : QString());
    lblNome->setText(tem ? m_lista->value(QStringLiteral("NOME")).toString() : QString());
}
