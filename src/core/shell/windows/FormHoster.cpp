/*
 * Hosts windows as tabs of a page control, each in a scroll area on its own page, with a list that
 * ties window and page together. AddForm makes or finds the window, places it and shows it; from
 * then on the event filter makes the tab follow the window's own showing and hiding. Closing a tab
 * goes through the window: the page's property gives the list index, the window is asked to close,
 * and its hiding hides the page. The m_adding flag keeps the hoster's own shows and hides out of
 * the filter.
 */
#include "core/shell/windows/FormHoster.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/PageControl.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace {

const char* const kTag = "Tag";
// Not owned; the destructor clears it when it points to the hoster being destroyed, so current()
// does not return a dead pointer.
TFormHosterHelper* g_current = nullptr;

} // namespace

// --- list --------------------------------------------------------------------------------

int TFormList::AddNew(const QString& formClass, QWidget* instance, int tag, int imageIndex,
                      const QString& caption, QWidget* data) {
    // The third entry gets index 2. Pages store this index, so entries must keep their positions.
    m_items.append({formClass, instance, tag, imageIndex, caption, data});
    return int(m_items.size()) - 1;
}

int TFormList::FindByInstance(const QWidget* instance) const {
    // A null argument would otherwise match an entry that has no window.
    if (!instance) return -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].FormInstance == instance) return i;
    return -1;
}

void TFormList::Close(int index) {
    if (index < 0 || index >= m_items.size()) return;
    // The window may refuse to close; then no hide event follows and its tab stays.
    if (QWidget* w = m_items[index].FormInstance) w->close();
}

// --- hoster ------------------------------------------------------------------------------

TFormHosterHelper::TFormHosterHelper(kv::ui::TPageControl* pageControl, bool groupForms, QObject* parent)
    : QObject(parent), m_pageControl(pageControl), m_groupForms(groupForms) {
    if (m_pageControl) {
        connect(m_pageControl, &kv::ui::TPageControl::closeRequested, this,
                [this](QWidget* page) { Close(page->property(kTag).toInt()); });
    }
}

TFormHosterHelper::~TFormHosterHelper() {
    if (g_current == this) g_current = nullptr;
    // The windows live until the end of the run, which is now.
    for (const QPointer<QWidget>& w : std::as_const(m_owned)) delete w.data();
}

TFormHosterHelper* TFormHosterHelper::current() {
    return g_current;
}

void TFormHosterHelper::setCurrent(TFormHosterHelper* hoster) {
    g_current = hoster;
}

QWidget* TFormHosterHelper::NewTabSheet(int imageIndex, const QString& caption) {
    if (!m_pageControl) return nullptr;
    m_tempTabSheet = m_pageControl->addPage(caption, kv::ui::ImageList::icon(imageIndex));
    return m_tempTabSheet;
}

void TFormHosterHelper::host(QWidget* window, QWidget* page) {
    m_adding = true;
    // The window scrolls inside its tab when it needs more room than the screen has,
    // instead of pushing the main window past the screen's edge.
    auto* scroller = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    // A page that already has a scroll area keeps it and only receives the window.
    if (!scroller) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        layout->addWidget(scroller);
    }
    // Qt::Widget drops the top-level flags, making the window a plain child that can sit in the
    // page.
    window->setParent(page, Qt::Widget);
    scroller->setWidget(window);
    // Needed because a scroll area that is already visible does not show a widget added to it.
    window->show();
    m_adding = false;
}

bool TFormHosterHelper::AddForm(const QString& formClass, QPointer<QWidget>& instance,
                                const std::function<QWidget*()>& create, int imageIndex,
                                const QString& caption, bool visible) {
    if (!m_pageControl) return false;
    int index = -1;
    // The guarded pointer turns null when the window is destroyed, so the next call makes a new
    // one.
    if (!instance) {
        QWidget* made = create ? create() : nullptr; // a failure here propagates: no tab is made
        if (!made) return false;
        instance = made;
        m_owned.append(made);
        made->installEventFilter(this);
        if (m_groupForms) {
            const QString tabCaption = caption.isEmpty() ? made->windowTitle() : caption;
            QWidget* page = NewTabSheet(imageIndex, tabCaption);
            host(made, page);
            index =
                m_forms.AddNew(formClass, made, m_pageControl->indexOf(page), imageIndex, QString(), page);
            // The page carries the list index, which closing a tab needs; the entry's Tag holds
            // the page's position in the control instead.
            page->setProperty(kTag, index);
            // With the page as context, the connection ends if the page is destroyed first.
            connect(made, &QObject::destroyed, page,
                    [this, page] { m_pageControl->setPageVisible(page, false); });
            // Made hidden, so that its own show later brings its tab up.
            if (!visible) {
                m_adding = true;
                made->hide();
                m_adding = false;
            }
        }
    } else if (m_groupForms) {
        index = m_forms.FindByInstance(instance);
        if (index < 0 || !m_forms[index].Data) {
            // A window made outside AddForm, or one whose tab is gone: a new tab, moved into it.
            QWidget* page = NewTabSheet(imageIndex, caption.isEmpty() ? instance->windowTitle() : caption);
            if (index < 0) {
                index = m_forms.AddNew(formClass, instance, m_pageControl->indexOf(page), imageIndex,
                                       QString(), page);
                instance->installEventFilter(this);
                if (!m_owned.contains(instance)) m_owned.append(instance);
            } else {
                // The entry keeps its index and only its page is replaced; the event filter is
                // already in place from when AddForm made the entry.
                m_forms[index].Tag = m_pageControl->indexOf(page);
                m_forms[index].Data = page;
            }
            page->setProperty(kTag, index);
            host(instance, page);
        }
    }
    // Without grouping the index stays -1: the window is made and tracked, but neither hosted nor
    // shown here.
    if (index >= 0 && m_forms[index].Data) {
        QWidget* page = m_forms[index].Data;
        // Not shown now is not hidden: a window already showing keeps its tab.
        if (visible || instance->isHidden()) m_pageControl->setPageVisible(page, visible);
        if (visible) {
            m_adding = true;
            instance->show();
            m_adding = false;
            m_pageControl->setCurrentWidget(page);
        }
    }
    return instance != nullptr;
}

void TFormHosterHelper::Close(int index) {
    m_forms.Close(index);
}

QList<QWidget*> TFormHosterHelper::Windows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : m_owned)
        if (w) out << w.data();
    return out;
}

bool TFormHosterHelper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // These two events report the window's own show or hide. Plain Show and Hide also arrive when
    // the user switches tabs, and would hide the tab being left.
    if (!m_adding && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
        auto* window = static_cast<QWidget*>(watched);
        const int index = m_forms.FindByInstance(window);
        // A window since moved out of its page no longer affects the tab.
        if (index >= 0 && m_forms[index].Data && m_forms[index].Data->isAncestorOf(window)) {
            // A hosted window that closes hides its tab; one that shows itself shows it.
            QWidget* page = m_forms[index].Data;
            const bool show = type == QEvent::ShowToParent;
            m_pageControl->setPageVisible(page, show);
            if (show) m_pageControl->setCurrentWidget(page);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFormHosterHelper::DestroyWindows() {
    // The list is emptied first, so code run by a window's destructor finds none in Windows(). The
    // guarded copies read null for a window destroyed along with an earlier one, and deleting null
    // does nothing.
    const QList<QPointer<QWidget>> owned = std::exchange(m_owned, {});
    for (const QPointer<QWidget>& w : owned) delete w.data();
}
