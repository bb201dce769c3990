/*
 * Runs the real main window for the tests, notes what a command opens or asks, and judges whether
 * a window is blank or says a feature is unavailable. SetUp opens a company, captures messages,
 * shows the main window and starts a timer that records and dismisses menus and modal windows, so
 * a blocking dialog cannot stall a test. A test calls startCommand, runs a command, then reads
 * asked and modals, which the message sink and the timer fill. Hosted windows go through look()
 * from the test, modal ones from the timer.
 */
#include "ProgramWalk.h"

#include "app/Subsystems.h"
#include "core/forms/windows/OpenUrl.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

namespace program_walk {

namespace {

// Pages of nested tab controls are shown too, a few levels down.
void visitTabs(QTabWidget* tabs, int depth, const std::function<void()>& scan) {
    // The outermost control is depth 0, so four nested levels are walked.
    if (depth > 3 || !tabs->isVisible()) return;
    const int keep = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
        // The scan ignores hidden labels, so each page must be current, with its events processed,
        // before it is read.
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        scan();
        if (QWidget* page = tabs->widget(i))
            for (QTabWidget* inner : page->findChildren<QTabWidget*>())
                if (inner->isVisible()) visitTabs(inner, depth + 1, scan);
    }
    // The first page shown comes back; the count is checked again because events during the walk
    // may have removed pages.
    if (keep >= 0 && keep < tabs->count()) tabs->setCurrentIndex(keep);
    QApplication::processEvents();
}

template <class T> bool anyVisible(QWidget* window) {
    for (T* w : window->findChildren<T*>())
        if (w->isVisible()) return true;
    return false;
}

} // namespace

bool SaysUnavailable(const QString& text) {
    for (const char* mark : {"não disponível", "não está disponível", "não estão disponíveis"})
        if (text.contains(QString::fromUtf8(mark), Qt::CaseInsensitive)) return true;
    return false;
}

// Texts are kept once each, since findChildren searches at all depths and a nested tab control can
// be scanned repeatedly. A label named lblIndisponivel counts whatever its text.
QStringList UnavailableMarks(QWidget* window) {
    QStringList marks;
    const auto scan = [&] {
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (!l->isVisible()) continue;
            const bool page = l->objectName() == QLatin1String("lblIndisponivel");
            if ((page || SaysUnavailable(l->text())) && !marks.contains(l->text())) marks << l->text();
        }
    };
    scan();
    // The window's own tab controls (those not inside another one).
    for (QTabWidget* t : window->findChildren<QTabWidget*>()) {
        // A tab control inside another is skipped here because visitTabs reaches it through its
        // parent's page.
        bool outer = true;
        for (QWidget* p = t->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QTabWidget*>(p)) outer = false;
        if (outer) visitTabs(t, 0, scan);
    }
    return marks;
}

// A single visible view, input field or picture makes a window non-empty. Otherwise three
// non-blank labels are needed: a title and one sentence count 2, so that window is empty. Buttons
// do not count.
bool LooksEmpty(QWidget* window) {
    if (anyVisible<QAbstractItemView>(window) || anyVisible<QTextEdit>(window) ||
        anyVisible<QPlainTextEdit>(window) || anyVisible<QGraphicsView>(window) ||
        anyVisible<QLineEdit>(window) || anyVisible<QAbstractSpinBox>(window) ||
        anyVisible<QComboBox>(window) || anyVisible<QCheckBox>(window) || anyVisible<QRadioButton>(window))
        return false;
    // A window of text only (an about box) is not empty; one caption alone is.
    int textos = 0;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible()) continue;
        if (!l->pixmap().isNull()) return false;
        if (!l->text().trimmed().isEmpty()) ++textos;
    }
    return textos < 3;
}

// Accented letters stay; other characters become underscores, so "a b" and "a/b" both give
// "a_b.png".
QString ScreenshotFile(const QString& what) {
    QString name = what;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return name + QStringLiteral(".png");
}

void ProgramFixture::SetUpTestSuite() {
    // The static initialiser runs once per process, however many suites call this.
    static const bool registered = [] {
        RegisterSubsystems();
        // Addresses open nowhere.
        SetUrlLauncher([](const QUrl&) { return true; });
        return true;
    }();
    Q_UNUSED(registered);
}

void ProgramFixture::SetUp() {
    // The document types a new company is made with (the fixtures' installation drops them).
    ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;")));
    logIn(50, QStringLiteral("RUI"), true);
    dm->SetUserName(QStringLiteral("RUI"));
    // Installed before the main window is built, so messages raised during its construction are
    // captured too.
    m_sink =
        std::make_unique<kv::ScopedMessageSink>([this](kv::MessageKind, const QString&, const QString& text) {
            asked << text;
            // Leaving a window that holds work is allowed, everything else refused.
            const bool leave = text.contains(QStringLiteral("sair"), Qt::CaseInsensitive) ||
                               text.contains(QStringLiteral("perder"), Qt::CaseInsensitive);
            return leave ? int(kv::AnswerYes) : int(kv::AnswerNo);
        });
    main = std::make_unique<TMainForm>(*dm);
    main->confirmClose = false;
    main->resize(1366, 768);
    main->show();
    // Windows not hosted are kept under the active window, as when the user clicks.
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    QApplication::processEvents();
    // A modal window's own event loop still fires this timer, which is how a blocked RunCommand
    // gets to return.
    m_watch = std::make_unique<QTimer>();
    m_watch->setInterval(30);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this] { watchModals(); });
    m_watch->start();
}

void ProgramFixture::TearDown() {
    // The timer goes first because its callback uses main; the sink outlives main so questions
    // asked while closing still get an answer.
    m_watch.reset();
    if (main) {
        main->CloseAllWindows();
        main->close();
    }
    main.reset();
    m_sink.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) w->hide();
}

// Call before each command, or its results mix with those of the previous one.
void ProgramFixture::startCommand() {
    modals.clear();
    asked.clear();
    m_closing.clear();
}

TLook ProgramFixture::look(QWidget* window, const QString& name) {
    TLook l;
    l.className = QString::fromLatin1(window->metaObject()->className());
    l.title = window->windowTitle();
    // Judged before UnavailableMarks, which switches pages and runs events.
    l.empty = LooksEmpty(window);
    // As it opened, before its pages are walked.
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && !name.isEmpty()) {
        QDir().mkpath(dir);
        l.shot = ScreenshotFile(name);
        // A hosted window is pictured inside the whole main window.
        QWidget* whole = window->window() == window ? window : main.get();
        whole->grab().save(dir + QLatin1Char('/') + l.shot);
    }
    l.unavailable = UnavailableMarks(window);
    return l;
}

void ProgramFixture::watchModals() {
    // One popup is closed per tick, and modal windows wait for a later tick.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        modals << TLook{
            QString::fromLatin1(popup->metaObject()->className()), popup->windowTitle(), {}, false, {}};
        popup->close();
        return;
    }
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !m->isVisible() || m == m_looking) return;
    const bool seen = m_closing.contains(m);
    if (!seen && !m_watching) {
        // A window the look itself opens is closed without being looked at.
        m_watching = true;
        m_looking = m;
        // look() processes events, which may destroy the window; the guard then stops m being used
        // again.
        QPointer<QWidget> guard(m);
        const QString name =
            shotName.isEmpty() ? QString() : shotName + QStringLiteral("-%1").arg(modals.size());
        modals << look(m, name);
        m_watching = false;
        m_looking = nullptr;
        if (!guard) return;
    }
    if (!seen) m_closing << m;
    // Closed as its Cancel would; one that stays is hidden, which ends its loop.
    if (seen && m_closing.count(m) > 3)
        m->hide();
    else if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
    else
        m->close();
    if (seen) m_closing << m;
}

} // namespace program_walk
