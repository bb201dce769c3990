// "Internet" offscreen: its history buttons and lists, stop and reload, caption and status,
// pages with scripts and pictures, mail and refused addresses, the home and search pages
// of the settings, and the command that hosts it.
#include "CompanyUserFixture.h"
#include "FakeHttpService.h"

#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/html/engine/HtmlStructure.h"
#include "output/internet/windows/InternetForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/MyIniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextFrame>
#include <QTextTable>

using namespace kv;

namespace {

// Exercises the browser window offscreen against a loopback server and temporary files. Navegar
// starts a fetch and returns before the page is there; PaginaMostrada marks the end of the load,
// also when it was stopped, so tests wait for that signal before they read the history, menus,
// caption or status line. The server titles most pages after their path, which lets a caption show
// which page arrived. Mail and refused addresses are settled without a fetch and leave the history
// alone.
QByteArray Png() {
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

struct InternetFormTest : CompanyUserFixture {
    std::unique_ptr<TInternetForm> form;
    // Any path not listed gets a page titled with the path less its slash, so /D is titled "D".
    // Unlike the other pages, /lento never answers and loads until something ends the wait.
    kvtest::FakeHttpService servico{[](const kvtest::HttpAsked& a) {
        kvtest::HttpAnswer r;
        const QByteArray p = a.path;
        if (p == "/lento") {
            r.body = "<p>tarde</p>";
            r.delayMs = kvtest::kNoAnswer;
        } else if (p == "/sem-titulo") {
            r.body = "<p>sem título</p>";
        } else if (p == "/script") {
            r.body = "<html><head><title>Teste</title><script>document.title='Mudou'</script></head>"
                     "<body><p>Visível</p><img src=\"a.png\"></body></html>";
        } else if (p == "/a.png") {
            r.body = Png();
            r.contentType = "image/png";
        } else {
            r.body = "<html><head><title>" + p.mid(1) + "</title></head><body><a href=\"/D\">D</a></body></html>";
        }
        return r;
    }};

    void SetUp() override {
        // Runs once per process, since registration is shared by all the tests.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TInternetForm::kMenu, kAllRights));
        form = std::make_unique<TInternetForm>(*dm);
        // Kept below the 8000 ms the tests wait for a page, so the fetch's own limit comes first.
        form->Limites.segundos = 5;
    }
    void TearDown() override {
        // The window goes before the server member and before the base fixture's dm, both of which
        // it uses.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    QString url(const char* caminho) const { return servico.url(QLatin1String(caminho)); }
    // Goes to the address and waits for the page.
    void abrir(const QString& endereco) {
        // wait() counts only signals that arrive while it runs, so this relies on Navegar
        // returning before the page is shown.
        QSignalSpy mostrada(form.get(), &TInternetForm::PaginaMostrada);
        form->Navegar(endereco);
        // A failure here only leaves this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(mostrada.wait(8000)) << endereco.toStdString();
    }
    static QStringList lista(QMenu* menu) {
        QStringList r;
        // The address is kept in each action's data, so the comparison does not depend on the
        // caption in the menu.
        for (QAction* a : menu->actions()) r << a->data().toString();
        return r;
    }
};

TEST_F(InternetFormTest, BackAndNextFollowTheHistory) {
    // Before any page: stop and reload do nothing.
    EXPECT_FALSE(form->actParar->isEnabled());
    EXPECT_FALSE(form->actActualizar->isEnabled());
    form->Parar();
    form->Actualizar();
    EXPECT_FALSE(form->ACarregar());
    EXPECT_EQ(form->Historico().Posicao(), -1);

    for (const char* p : {"/A", "/B", "/C"}) ASSERT_NO_FATAL_FAILURE(abrir(url(p)));
    // A is already known, so this moves back to position 0 without adding an entry; /D is then
    // appended after /C at position 3.
    ASSERT_NO_FATAL_FAILURE(abrir(url("/A")));
    ASSERT_NO_FATAL_FAILURE(abrir(url("/D")));
    EXPECT_EQ(form->Historico().Enderecos(), (QStringList{url("/A"), url("/B"), url("/C"), url("/D")}));
    // Nearest first, so the first entry is where a single step back leads.
    EXPECT_EQ(lista(form->mnuBack), (QStringList{url("/C"), url("/B"), url("/A")}));
    EXPECT_TRUE(lista(form->mnuNext).isEmpty());
    EXPECT_TRUE(form->actBack->isEnabled());
    EXPECT_FALSE(form->actNext->isEnabled());
    EXPECT_EQ(form->cbEndereco->currentText(), url("/D"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("D"));

    QSignalSpy mostrada(form.get(), &TInternetForm::PaginaMostrada);
    // Two steps back go from position 3 to 2 and then to 1, which is /B. Each wait needs a signal
    // of its own, so both steps can share one spy.
    form->actBack->trigger();
    ASSERT_TRUE(mostrada.wait(8000));
    form->actBack->trigger();
    ASSERT_TRUE(mostrada.wait(8000));
    EXPECT_EQ(form->Historico().Actual(), url("/B"));
    EXPECT_EQ(lista(form->mnuNext), (QStringList{url("/C"), url("/D")}));
    EXPECT_TRUE(form->actNext->isEnabled());
    // A choice from the list goes there.
    form->mnuNext->actions().at(1)->trigger();
    // The list held /C and /D, so entry 1 jumps two places at once.
    ASSERT_TRUE(mostrada.wait(8000));
    EXPECT_EQ(form->Historico().Actual(), url("/D"));
    // A link of the page, resolved against it.
    emit form->Browser->anchorClicked(QUrl(QStringLiteral("/B")));
    ASSERT_TRUE(mostrada.wait(8000));
    // /B was already in the history, so following the link returns to position 1 and appends
    // nothing.
    EXPECT_EQ(form->Historico().Posicao(), 1);
}

TEST_F(InternetFormTest, CaptionStatusScriptsPicturesAndAStop) {
    ASSERT_NO_FATAL_FAILURE(abrir(url("/script")));
    // The page's script would set the title to "Mudou"; the caption shows that it did not run.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Teste"));
    EXPECT_EQ(form->lblEstado->text(), QString::fromUtf8("Concluído"));
    // The bar returns to 0 when the load is over and does not stay full.
    EXPECT_EQ(form->pbProgresso->value(), 0);
    EXPECT_TRUE(form->Browser->toPlainText().contains(QString::fromUtf8("Visível")));
    EXPECT_FALSE(form->Browser->toPlainText().contains(QStringLiteral("document.title")));
    // Asks for the picture by the src as written in the page. A size of 1×1 proves that the
    // fetched bytes were decoded into an image.
    EXPECT_TRUE(form->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("a.png")))
                    .value<QImage>()
                    .size() == QSize(1, 1));

    ASSERT_NO_FATAL_FAILURE(abrir(url("/sem-titulo")));
    // Without a title the caption falls back to the window's own name, and the previous page's
    // title is not kept.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Internet"));

    QSignalSpy mostrada(form.get(), &TInternetForm::PaginaMostrada);
    form->Navegar(url("/lento"));
    EXPECT_TRUE(form->ACarregar());
    // Gives the request time to get under way, so the stop meets a load in progress.
    QTest::qWait(200);
    form->actParar->trigger();
    ASSERT_TRUE(mostrada.wait(8000)); // the page never comes: only the stop ends the wait
    EXPECT_EQ(form->lblEstado->text(), QStringLiteral("Carregamento interrompido."));
    EXPECT_FALSE(form->ACarregar());
}

TEST_F(InternetFormTest, MailGoesToTheOpenerAndOtherSchemesAreRefused) {
    QList<QUrl> abertos;
    // Returns the previous launcher, which is put back before the checks because this lambda
    // refers to a local list.
    const UrlLauncher antes = SetUrlLauncher([&](const QUrl& u) {
        abertos << u;
        return true;
    });
    // Neither address needs a wait: both are dealt with before Navegar returns, so the results can
    // be read at once.
    form->Navegar(QStringLiteral("mailto:obra@exemplo.pt"));
    form->Navegar(QStringLiteral("ftp://exemplo.pt/ficheiro"));
    SetUrlLauncher(antes);
    EXPECT_EQ(abertos, QList<QUrl>{QUrl(QStringLiteral("mailto:obra@exemplo.pt"))});
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O endereço \"ftp://exemplo.pt/ficheiro\" não pode ser aberto "
                                                   "aqui: só são aceites endereços http, https e ficheiros locais.")});
    // Still the empty position: neither the mail address nor the refused one was recorded as a
    // visit.
    EXPECT_EQ(form->Historico().Posicao(), -1);
}

TEST_F(InternetFormTest, HomeAndSearchPagesComeFromTheSettingsAndTheCommandNeedsItsRight) {
    // Both settings are written before Execute, which opens the home page from them.
    dm->Settings()->WriteString(QStringLiteral("Internet"), QStringLiteral("PaginaInicial"), url("/Inicio"));
    dm->Settings()->WriteString(QStringLiteral("Internet"), QStringLiteral("PaginaPesquisa"), url("/Pesquisa"));
    QSignalSpy mostrada(form.get(), &TInternetForm::PaginaMostrada);
    form->Execute();
    ASSERT_TRUE(mostrada.wait(8000));
    EXPECT_EQ(form->Historico().Actual(), url("/Inicio"));
    form->actPesquisar->trigger();
    ASSERT_TRUE(mostrada.wait(8000));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pesquisa"));
    form->hide();

    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("Internet"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->rightId, TInternetForm::kMenu);
    main.show();
    QApplication::setActiveWindow(&main);
    // The print right alone is not enough to open the window.
    grant(QStringLiteral("IMPRIME = 1"));
    main.RunCommand(*command, QString());
    auto* janela = qobject_cast<TInternetForm*>(RegisteredWindow(QStringLiteral("TInternetForm")));
    // Accepts both no window at all and one that exists but is hidden.
    EXPECT_FALSE(janela && janela->isVisible());
    grant(kAllRights);
    main.RunCommand(*command, QString());
    janela = qobject_cast<TInternetForm*>(RegisteredWindow(QStringLiteral("TInternetForm")));
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    QSignalSpy aberta(janela, &TInternetForm::PaginaMostrada);
    // The page may have been shown before wait() starts, and wait() does not see earlier signals,
    // so the count is checked first.
    ASSERT_TRUE(aberta.count() > 0 || aberta.wait(8000));
    EXPECT_EQ(janela->Historico().Actual(), url("/Inicio"));
    // The addresses point at this fixture's server, which ends with the test, so both settings are
    // blanked.
    dm->Settings()->WriteString(QStringLiteral("Internet"), QStringLiteral("PaginaInicial"), QString());
    dm->Settings()->WriteString(QStringLiteral("Internet"), QStringLiteral("PaginaPesquisa"), QString());
}

// Nested markup reaches the text browser within the structural bound: deep tables and
// blocks are shown flattened, a page of too many elements is refused with its reason.
TEST_F(InternetFormTest, NestedMarkupIsShownWithinTheBoundOrRefused) {
    const auto repetir = [](const QByteArray& s, int n) {
        QByteArray r;
        // Reserved up front because some cases repeat the text 100,000 times.
        r.reserve(s.size() * n);
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const auto tabelas = [&](int n) {
        // Each copy opens inside the cell of the one before, so "fundo" sits in the innermost
        // cell, and finding it later shows that flattening kept the deepest text.
        return repetir("<table><tr><td>x", n) + "fundo" + repetir("</td></tr></table>", n);
    };
    // The tables Qt was given, as a tree of frames.
    const std::function<int(QTextFrame*)> profundidade = [&](QTextFrame* f) {
        // Takes the deepest child and adds one if this frame is itself a table, so tables side by
        // side do not add up. The root frame is no table and counts 0.
        int mais = 0;
        for (QTextFrame* c : f->childFrames()) mais = std::max(mais, profundidade(c));
        return mais + (qobject_cast<QTextTable*>(f) ? 1 : 0);
    };
    // The expected depth is read from the default limits, so the cases follow if that bound is
    // changed.
    const kv::html::StructureLimits limites;
    struct Caso {
        const char* nome;
        QByteArray pagina;
        int tabelas;        // nested in what is shown, at most
        const char* estado; // the status line
        const char* texto;  // shown
    };
    const QString simplificada =
        QString::fromUtf8("A página tem níveis encadeados a mais: os mais profundos foram simplificados.");
    // Ten nested tables already pass the bound and are shown at exactly limites.tables. The blocks
    // hold no table, hence 0, and so does the refused page, where the reason takes the place of
    // the content as well as the status.
    const Caso casos[] = {
        {"10 tables", tabelas(10), limites.tables, "simplificada", "fundo"},
        {"30 tables", tabelas(30), limites.tables, "simplificada", "fundo"},
        {"3,000 tables", tabelas(3000), limites.tables, "simplificada", "fundo"},
        {"100,000 blocks", repetir("<div>", 100000) + "meio" + repetir("</div>", 100000), 0, "simplificada",
         "meio"},
        {"a page of too many cells", "<table>" + repetir("<tr><td>c</td></tr>", 30000) + "</table>", 0,
         "A página é demasiado complexa para ser mostrada.",
         "A página é demasiado complexa para ser mostrada."},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = dir.filePath(QStringLiteral("pagina.html"));
        QFile f(caminho);
        // The same file serves each case, so it is truncated to leave nothing of a longer page
        // behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.pagina);
        // Closed before navigating so that the whole page is on disk when it is read.
        f.close();
        ASSERT_NO_FATAL_FAILURE(abrir(caminho));
        // The tables past the bound are gone; so are more, when what is inside them is much.
        const int tabelas = profundidade(form->Browser->document()->rootFrame());
        EXPECT_LE(tabelas, c.tabelas);
        // Equality is expected in every case but the 3,000 tables, where the depth has to be
        // strictly below the bound.
        EXPECT_EQ(tabelas == c.tabelas, std::string(c.nome) != "3,000 tables") << tabelas;
        // "simplificada" in the table is a marker for the long message above; other values are
        // compared as they stand.
        EXPECT_EQ(form->lblEstado->text(), QLatin1String(c.estado) == QLatin1String("simplificada")
                                               ? simplificada
                                               : QString::fromUtf8(c.estado));
        EXPECT_TRUE(form->Browser->toPlainText().contains(QString::fromUtf8(c.texto)));
        // Laid out whole, as the window shows it.
        form->Browser->document()->setTextWidth(1000);
        EXPECT_GT(form->Browser->document()->size().height(), 0);
    }
}

TEST_F(InternetFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QTemporaryDir dir;
    QFile png(dir.filePath(QStringLiteral("logo.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(Png());
    // Both files are closed before the page is opened, since the page loads the picture from the
    // same folder.
    png.close();
    QFile f(dir.filePath(QStringLiteral("ajuda.html")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><head><title>Ajuda das Obras</title></head><body><h1>Ajuda</h1>"
            "<p>Esta página local mostra <b>texto</b>, <a href=\"http://exemplo.pt\">ligações</a> e "
            "uma imagem:</p><img src=\"logo.png\" width=\"40\" height=\"40\">"
            "<table border=\"1\"><tr><th>Obra</th><th>Valor</th></tr><tr><td>Moradia</td><td>1 250,00 €</td></tr>"
            "</table></body></html>");
    f.close();
    form->resize(1366, 700);
    form->show();
    ASSERT_NO_FATAL_FAILURE(abrir(dir.filePath(QStringLiteral("ajuda.html"))));
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/internet.png")));
}

} // namespace
