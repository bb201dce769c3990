/*
 * Builds the about dialog from the application's icon, version and product name, and opens the
 * mail program or a web page from its clickable labels. The dialog is kept between uses, so
 * Execute refreshes the local-key notice before each showing, while the title and version stay as
 * the constructor found them.
 */
#include "core/shell/windows/AboutDlg.h"

#include "core/forms/windows/WindowRegistry.h"

#include "core/common/engine/Environment.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/session/engine/ChaveLocal.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MyIniFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// The "#" target only makes the label emit linkActivated; the slot connected to it decides what
// opens. The text is escaped because it goes into rich text, where a "<" or "&" would be read as
// markup.
QLabel* linkLabel(const QString& text) {
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Acerca deste produto"));
    setObjectName(QStringLiteral("AboutForm"));

    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the label stays empty.
    if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(64, 64));

    m_version = new QLabel(QStringLiteral("Versão: ") + GetAppVersion());
    m_version->setAlignment(Qt::AlignCenter);
    // The fixed title stands in when there is no data module or its product name is empty.
    const TMyDM* dm = CurrentDataModule();
    const QString title =
        dm && !dm->ProductName.isEmpty() ? dm->ProductName : QStringLiteral("Kelvamar v10 OBRAS");
    m_title = new QLabel(title);
    m_title->setAlignment(Qt::AlignCenter);
    QFont big = m_title->font();
    // Relative to the label's own font, so 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_title->setFont(big);
    auto* description = new QLabel(QStringLiteral("Gestão Integrada de Obras"));
    description->setAlignment(Qt::AlignCenter);
    auto* maker = new QLabel(QStringLiteral("Desenvolvido por ") + kMakerName);
    maker->setAlignment(Qt::AlignCenter);

    m_mail = linkLabel(kMakerMail);
    // Just the host name is displayed; clickWeb opens the full address.
    m_web = linkLabel(QUrl(kMakerWeb).host());
    m_logo = linkLabel(QStringLiteral("Base de dados Firebird"));
    connect(m_mail, &QLabel::linkActivated, this, [this] { clickMail(); });
    connect(m_web, &QLabel::linkActivated, this, [this] { clickWeb(); });
    connect(m_logo, &QLabel::linkActivated, this, [this] { clickLogo(); });

    m_chaveLocal = new QLabel(QString::fromUtf8(kAvisoChaveLocal));
    m_chaveLocal->setObjectName(QStringLiteral("lblChaveLocal"));
    m_chaveLocal->setWordWrap(true);
    m_chaveLocal->setAlignment(Qt::AlignCenter);
    m_chaveLocal->setFrameShape(QFrame::StyledPanel);
    m_chaveLocal->setMargin(4);

    m_ok = new QPushButton(QStringLiteral("Ok"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(icon);
    layout->addWidget(m_version);
    layout->addWidget(m_title);
    layout->addWidget(description);
    layout->addSpacing(8);
    layout->addWidget(maker);
    layout->addWidget(m_mail);
    layout->addWidget(m_web);
    layout->addSpacing(8);
    layout->addWidget(m_logo);
    layout->addWidget(m_chaveLocal);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The width must be fixed before the notice is measured, because the height of its wrapped
    // text depends on it.
    setFixedWidth(360);
    ActualizarAvisoChave();
}

void TAboutForm::ActualizarAvisoChave() {
    TMyDM* dm = CurrentDataModule();
    // Without a data module or its settings the notice stays hidden.
    m_chaveLocal->setVisible(dm && dm->Settings() && ChaveLocalEmUso(*dm->Settings()));
    // The box grows or shrinks with the notice's lines (a window does not ask its wrapped
    // labels for their height by itself).
    if (QLayout* l = layout()) {
        const QMargins m = l->contentsMargins();
        // The label gets the dialog's width less the side margins: with margins of 11 pixels, 360
        // leaves 338 for the text to wrap in.
        m_chaveLocal->setMinimumHeight(m_chaveLocal->heightForWidth(width() - m.left() - m.right()));
        // Applies the new minimum height at once, so that adjustSize below works from current
        // sizes.
        l->activate();
    }
    adjustSize();
}

int TAboutForm::Execute() {
    ActualizarAvisoChave();
    return exec();
}

bool TAboutForm::clickMail() {
    return OpenURL(QStringLiteral("mailto:") + kMakerMail,
                   QStringLiteral("Não foi possível chamar o programa de correio!"));
}

bool TAboutForm::clickWeb() {
    return OpenURL(kMakerWeb);
}

bool TAboutForm::clickLogo() {
    return OpenURL(kDatabaseProjectWeb);
}

TAboutForm* EnsureAboutForm() {
    // The caller gets a pointer to the kept window and must not delete it.
    return &KeptWindow<TAboutForm>();
}

} // namespace kv
